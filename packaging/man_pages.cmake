# Manual pages of the three commands, made by help2man from their --help (synopsis and options,
# so the page cannot differ from what the program takes) and packaging/man/<command>.h2m (files,
# signals, environment, exit status, examples, settings), and the package's changelog, both
# compressed as Debian keeps them. Without help2man the build goes on and the package lacks the
# pages.
find_program(HELP2MAN help2man)
find_program(GZIP gzip REQUIRED)
set(KESTRA_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(KESTRA_MAN_PAGES)

function(kestra_man_page target name)
  if(NOT HELP2MAN)
    return()
  endif()
  set(page ${KESTRA_MAN_DIR}/man1/${target}.1)
  set(include ${CMAKE_CURRENT_LIST_DIR}/man/${target}.h2m)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTRA_MAN_DIR}/man1
    # Help never needs a display; offscreen keeps a program that makes a GUI application quiet.
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${HELP2MAN} --no-info --no-discard-stderr --section=1 --version-string=${PROJECT_VERSION}
            --name=${name} --include=${include} --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${target} ${include}
    VERBATIM)
  set(KESTRA_MAN_PAGES ${KESTRA_MAN_PAGES} ${page}.gz PARENT_SCOPE)
endfunction()

if(NOT HELP2MAN)
  message(WARNING "help2man not found: the package will have no manual pages")
endif()
kestra_man_page(kestra-logger "engine monitoring station for up to six Evaluator units")
kestra_man_page(kestra-xlg "read, export and plot the measurement logs of the Kestra station")
kestra_man_page(kestra-evaluator-sim "simulated Evaluator units on pseudo-terminals")

set(KESTRA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${KESTRA_CHANGELOG}
  COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${KESTRA_CHANGELOG}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(kestra_package_docs ALL DEPENDS ${KESTRA_MAN_PAGES} ${KESTRA_CHANGELOG})
