#pragma once
#include <QString>
#include <vector>

class QLineEdit;

namespace kestra {

class operator_prompts;

namespace ui {

// A typed field and why its text cannot be taken (empty: it can).
struct checked_field {
    QLineEdit* edit;
    QString message;
};

// Shows the message of the first field that has one and puts the cursor there, so the operator
// sees what to change; true when a field was refused.
bool refuse_first(operator_prompts& prompts, const std::vector<checked_field>& fields);

// The same for a text that has no field of its own yet (a chosen directory).
bool refuse(operator_prompts& prompts, const QString& message);

} // namespace ui
} // namespace kestra
