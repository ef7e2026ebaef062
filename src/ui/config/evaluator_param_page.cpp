/*
 * Builds one read-only tab per sensor slot and fills it from a sensor_channel record. The
 * constructor creates every field once: twenty labelled parameter fields in two form columns, then
 * two grids of per-cylinder fields for the firing order and the firing angles. It keeps the
 * parameter fields in fields_ under their label text. show_parameters later finds each field by
 * that same text, so a label in param_labels and the string handed to set must match exactly.
 * Values a record may lack show as "NA", or as "0" before the first parameter set arrives.
 */
#include "ui/config/evaluator_param_page.h"
#include "channel/engine_geometry.h"
#include "ui/config/read_only_field.h"
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestra::ui {

namespace {

// The parameter labels in the order of the tab.
const char* const param_labels[] = {
    "Engine type", "Engine arrangement", "Number of cylinders", "Alarmlevel DC", "Prealarmlevel", "Nominal speed",
    "Overspeed", "TDC Impulsoffset", "Evaluator Version", "Alarmlevel1 AC", "Alarmlevel2 AC", "RPM for Alarmlevel2 AC",
    "Alarm Impuls Delay", "Alarm Impuls Length", "Alarm Impuls Level", "DC Alarm Level percent",
    "Evaluator serial number", "Start alarminhibit time", "Values for Theff calc.", "Theff for DC measuring"};

// A false flag hides the value: valid false with v 5 gives "NA", valid true gives "5".
QString number_or_na(bool valid, int32_t v) { return valid ? QString::number(v) : QStringLiteral("NA"); }

// Before the first parameter set a value the frame may leave out shows as in a blank record, 0,
// not as the "not supplied" mark the record starts with.
QString optional_parameter(const sensor_channel& ch, int32_t value, int32_t not_supplied)
{
    // Until params_loaded is set the text is "0", whatever value holds. After that, a value equal
    // to not_supplied gives "NA" and any other value gives its decimal text.
    return ch.params_loaded ? number_or_na(value != not_supplied, value) : QStringLiteral("0");
}

} // namespace

evaluator_param_page::evaluator_param_page(int slot, QWidget* parent) : QWidget(parent)
{
    // The slot appears only in the object names: slot 2 names the Overspeed field
    // "param(2,Overspeed)".
    const int i = slot;
    frame_ = new QGroupBox(this);
    auto* form_a = new QFormLayout;
    auto* form_b = new QFormLayout;
    int n = 0;
    // n counts the labels, so the first ten labels go to the left column and the other ten to the
    // right, in table order.
    for (const char* label : param_labels) {
        QLineEdit* f = read_only_field(frame_, QStringLiteral("param(%1,%2)").arg(i).arg(QString::fromLatin1(label)));
        // show_parameters finds this field again through this key.
        fields_.insert(QString::fromLatin1(label), f);
        (n++ < 10 ? form_a : form_b)->addRow(QString::fromLatin1(label), f);
    }
    auto* firing = new QGroupBox(QStringLiteral("Firing order"), frame_);
    auto* angles = new QGroupBox(QStringLiteral("Firing angle"), frame_);
    auto* fo = new QGridLayout(firing);
    auto* fa = new QGridLayout(angles);
    // Each cylinder gets a caption cell and, below it, a field, twelve cylinders to a row pair.
    // For k 13 that is rows 2 and 3, column 1, with caption "14".
    for (int k = 0; k < max_cylinders; ++k) {
        // The lambda is made on each pass and captures k by reference, so every field it builds
        // carries the current cylinder's index in its name and grid cell.
        auto make = [&](QGroupBox* box, QGridLayout* grid, const char* name) {
            QLineEdit* e = read_only_field(box, QStringLiteral("%1(%2,%3)").arg(QString::fromLatin1(name)).arg(i).arg(k));
            e->setMaximumWidth(48);
            grid->addWidget(new QLabel(QString::number(k + 1), box), (k / 12) * 2, k % 12);
            grid->addWidget(e, (k / 12) * 2 + 1, k % 12);
            return e;
        };
        // Both grids are built in the same pass, so entry k of each array belongs to cylinder k.
        firing_order_fields_[static_cast<size_t>(k)] = make(firing, fo, "Text_zundfolge");
        firing_angle_fields_[static_cast<size_t>(k)] = make(angles, fa, "Text_zuendw");
    }
    auto* columns = new QHBoxLayout;
    columns->addLayout(form_a);
    columns->addLayout(form_b);
    auto* frame_layout = new QVBoxLayout(frame_);
    frame_layout->addLayout(columns);
    frame_layout->addWidget(firing);
    frame_layout->addWidget(angles);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_);
}

void evaluator_param_page::show_parameters(const sensor_channel& ch)
{
    // The record's location becomes the group box caption.
    frame_->setTitle(ch.location);
    // Looks the field up by its label in fields_ and replaces its text.
    auto set = [this](const char* label, const QString& text) { fields_.value(QString::fromLatin1(label))->setText(text); };
    set("Nominal speed", QString::number(ch.RATEDSPEED));
    set("Overspeed", QString::number(ch.OVERSPEED));
    set("TDC Impulsoffset", QString::number(ch.IMPOFFSET));
    set("Alarmlevel DC", QString::number(ch.ALARMLEVEL));
    set("Number of cylinders", QString::number(ch.NUMZYL));
    set("Prealarmlevel", QString::number(ch.PREALARMLEVEL));
    // Only the two known engine types write a caption. For any other ENGINETYPE the field keeps
    // the text it had.
    if (ch.ENGINETYPE == enginetype_four_stroke)
        set("Engine type", QStringLiteral("4 stroke"));
    else if (ch.ENGINETYPE == enginetype_two_stroke)
        set("Engine type", QStringLiteral("2 stroke"));
    // As with the engine type, an unknown CYLCONF leaves the arrangement field unchanged.
    if (ch.CYLCONF == cylconf_in_line)
        set("Engine arrangement", QStringLiteral("in-line"));
    else if (ch.CYLCONF == cylconf_v_engine)
        set("Engine arrangement", QStringLiteral("V-cylinder"));
    set("Alarmlevel1 AC", number_or_na(ch.has_ialarm_params, ch.IALARMLEVEL1));
    set("Alarmlevel2 AC", number_or_na(ch.has_ialarm_params, ch.IALARMLEVEL2));
    set("RPM for Alarmlevel2 AC", number_or_na(ch.has_ialarm_params, ch.IALMRPM));
    set("Evaluator Version", ch.has_ialarm_params ? ch.FWVERS : QStringLiteral("NA"));
    set("Alarm Impuls Delay", number_or_na(ch.has_ialarm_timing, ch.IALARMDELAY));
    set("Alarm Impuls Length", number_or_na(ch.has_ialarm_timing, ch.IALARMLEN));
    set("Alarm Impuls Level", number_or_na(ch.has_ialarm_timing, ch.IALARMLEVEL));
    set("Theff for DC measuring", optional_parameter(ch, ch.THEFF_ALM, theff_not_supplied));
    set("Values for Theff calc.", optional_parameter(ch, ch.THEFF_CNT, theff_not_supplied));
    set("Start alarminhibit time", optional_parameter(ch, ch.ALMINHIBIT_TIME, inhibit_time_not_supplied));
    set("DC Alarm Level percent", number_or_na(ch.has_dc_percent, ch.DCALARMPERCENT));
    set("Evaluator serial number", ch.params_loaded ? ch.EVASNR : QString());
    // Every angle field is rewritten. An order field is written only when firing_entry_caption
    // gives a non-empty caption; otherwise it keeps its earlier text.
    for (int k = 0; k < max_cylinders; ++k) {
        const QString caption = firing_entry_caption(ch.FIRINGORDER[static_cast<size_t>(k)]);
        if (!caption.isEmpty())
            firing_order_fields_[static_cast<size_t>(k)]->setText(caption);
        firing_angle_fields_[static_cast<size_t>(k)]->setText(QString::number(ch.FIRINGANGLE[static_cast<size_t>(k)]));
    }
}

} // namespace kestra::ui
