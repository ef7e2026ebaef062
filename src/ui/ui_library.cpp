// The widget library of the station; the windows are added to it subsystem by subsystem.
namespace kestra::ui {
int widget_library_version() { return 1; }
}
