#pragma once
#include <QValidator>

namespace kestra::ui {

// A location becomes part of a log file's path: no separators and no control characters can be
// typed, and a name that means the directory itself or its parent is never acceptable.
class location_validator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

} // namespace kestra::ui
