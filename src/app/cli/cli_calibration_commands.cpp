// Commands of the coefficient editor: each shows the editor on the node as
// the "Coefficients..." button does, types into its fields, presses its
// buttons and writes the node when the editor asks for it.

#include "app/cli/cli_command_support.h"
#include "app/cli/cli_key_values.h"

#include "engine/engine.h"
#include "engine/job_runner.h"
#include "engine/node_table.h"
#include "operator/calibration/calibration_calculators.h"
#include "operator/calibration/coeff_editor.h"
#include "operator/calibration/level_linearisation.h"

#include <cstdio>

namespace selvane::cli {

namespace {

// One editor and one linearisation dialog for the whole run, as the
// windows live for the whole run: set points typed once stay.
CoeffEditor& editor() {
    static CoeffEditor e;
    return e;
}

LevelLinearisation& linearisation() {
    static LevelLinearisation l;
    return l;
}

Outcome usage_error(const std::string& why) {
    Outcome o = refused(why);
    o.usage = true;
    return o;
}

std::string type_text(int typ) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", typ);
    return text;
}

Outcome wrong_key(const std::string& key, CoeffLayout layout) {
    const bool shown_only = find_coeff_key(layout, key) != nullptr;
    return usage_error((shown_only ? "key '" + key + "' is shown only and cannot be set"
                                   : "unknown key '" + key + "'") +
                       " for type " + type_text(bk_selected().typ) +
                       " (keys: " + coeff_key_list(layout) + ")");
}

// Selects the node, reads what the editor needs and shows it. Nothing when
// the editor is up, else the command's outcome.
std::optional<Outcome> open_editor(const CommandCall& c) {
    if (auto stop = prepare_edit(c)) return stop;
    if (bk_selected().coeff_rd_flag < 1) {
        int r = c.jobs.run_job(BK_CMD_READ_COEFF, bk_bustarn.sel_index);
        if (r != BK_RC_OK) return job_outcome(r);
    }
    editor().show();
    return std::nullopt;
}

void print_field(std::ostream& out, const CoeffKey& k) {
    out << k.key << " = " << editor().text(k.field) << '\n';
}

// Prints the fields as KEY = TEXT lines and hands them to the json output
// under name, by key.
Outcome with_fields(Outcome outcome, const CommandCall& c, const char* name,
                    const std::vector<const CoeffKey*>& keys) {
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    for (const CoeffKey* k : keys) {
        print_field(c.out, *k);
        texts[k->key] = editor().text(k->field);
    }
    outcome.fields[name] = texts;
    return outcome;
}

std::vector<const CoeffKey*> all_keys(CoeffLayout layout) {
    std::vector<const CoeffKey*> keys;
    for (const CoeffKey& k : coeff_keys(layout)) keys.push_back(&k);
    return keys;
}

// Writes the coefficients when the editor asks for it.
Outcome write_when_asked(const CommandCall& c) {
    if (!editor().transfer) return {"unchanged", true};
    int r = c.jobs.run_job(BK_CMD_WRITE_COEFF, bk_bustarn.sel_index);
    if (r != BK_RC_OK) forget_node_data();
    return job_outcome(r);
}

Outcome run_coeff(const CommandCall& c) {
    if (auto stop = open_editor(c)) return *stop;
    for (const std::string& line : editor().list_lines()) c.out << line << '\n';
    Outcome done{std::to_string(bk_selected().coeff_rd_flag) + " bytes", true};
    return with_fields(with_coeff(done), c, "fields", all_keys(coeff_layout(bk_selected().typ)));
}

Outcome run_coeff_set(const CommandCall& c) {
    std::string error;
    auto pairs = key_values(c.text, error);
    if (!pairs) return usage_error(error);
    if (pairs->empty()) return usage_error("usage: coeff-set ADR KEY=TEXT...");
    if (auto stop = prepare_edit(c)) return *stop;
    const CoeffLayout layout = coeff_layout(bk_selected().typ);
    for (const auto& [key, value] : *pairs) {
        const CoeffKey* k = find_coeff_key(layout, key);
        if (!k || k->read_only) return wrong_key(key, layout);
    }
    if (auto stop = open_editor(c)) return *stop;
    for (const auto& [key, value] : *pairs)
        editor().text(find_coeff_key(layout, key)->field) = value;
    if (!editor().press_transfer()) return refused_input();
    return write_when_asked(c);
}

Outcome run_coeff_reset(const CommandCall& c) {
    if (auto stop = open_editor(c)) return *stop;
    editor().press_reset([](const char*) { return true; });
    return write_when_asked(c);
}

// The set-point fields of a layout, and the fields its calculator proposes.
struct CalcFields {
    std::vector<CoeffField> set_points;
    std::vector<const char*> proposed;
};

std::optional<CalcFields> calc_fields(CoeffLayout layout) {
    using F = CoeffField;
    switch (layout) {
    case CoeffLayout::Veltor: return CalcFields{{F::VeltorSoll}, {"pt-offset"}};
    case CoeffLayout::VeltorInt:
        return CalcFields{{F::VeltorSoll, F::INTSoll}, {"pt-offset", "int-offset"}};
    case CoeffLayout::PT100: return CalcFields{{F::PTSoll}, {"offset"}};
    case CoeffLayout::Cell: return CalcFields{{F::LDsoll}, {"zero", "offset"}};
    case CoeffLayout::Level:
    case CoeffLayout::None: break;
    }
    return std::nullopt;
}

Outcome run_calc(const CommandCall& c) {
    std::string error;
    auto points = quoted_words(c.text, error);
    if (!points) return usage_error(error);
    if (auto stop = prepare_edit(c)) return *stop;
    const CoeffLayout layout = coeff_layout(bk_selected().typ);
    auto fields = calc_fields(layout);
    if (!fields) return usage_error("type " + type_text(bk_selected().typ) + " has no calculator");
    if (points->empty() || points->size() > fields->set_points.size())
        return usage_error(fields->set_points.size() == 2
                               ? "usage: calc ADR SETPOINT [INT-SETPOINT]"
                               : "usage: calc ADR SETPOINT");
    if (auto stop = open_editor(c)) return *stop;
    for (size_t i = 0; i < points->size(); ++i) editor().text(fields->set_points[i]) = (*points)[i];
    // A proposal the field cannot hold comes of what was typed, as a refused
    // set point does.
    switch (calc_for_type(editor(), bk_selected())) {
    case CalcResult::Done: break;
    case CalcResult::NotMeasured: return refused("no values");
    case CalcResult::Refused:
    case CalcResult::OutOfRange: return refused_input();
    }
    std::vector<const CoeffKey*> proposed;
    for (const char* key : fields->proposed) proposed.push_back(find_coeff_key(layout, key));
    return with_fields(with_node({"proposed", true}), c, "proposed", proposed);
}

const LinField* find_lin_field(const std::string& key) {
    static const LinField all[LIN_FIELD_COUNT] = {
        LinField::MwADP0, LinField::MwADP1, LinField::Druck0, LinField::Druck1, LinField::Luft0,
        LinField::Luft1,  LinField::MwADT0, LinField::MwADT1, LinField::Temp0,  LinField::Temp1,
    };
    for (const LinField& f : all)
        if (key == lin_field_key(f)) return &f;
    return nullptr;
}

Outcome run_linearise(const CommandCall& c) {
    std::string error;
    auto pairs = key_values(c.text, error);
    if (!pairs) return usage_error(error);
    for (const auto& [key, value] : *pairs)
        if (!find_lin_field(key))
            return usage_error("unknown key '" + key +
                               "' (keys: p1-ad, p1-water, p1-air, p2-ad, p2-water, p2-air, "
                               "t1-ad, t1, t2-ad, t2)");
    if (auto stop = prepare_edit(c)) return *stop;
    const CoeffLayout layout = coeff_layout(bk_selected().typ);
    if (layout != CoeffLayout::Level)
        return usage_error("type " + type_text(bk_selected().typ) + " has no linearisation");
    if (auto stop = open_editor(c)) return *stop;
    editor().may_linearise([](const char*) { return true; });
    LevelLinearisation& lin = linearisation();
    lin.activate();
    for (const auto& [key, value] : *pairs) lin.text(*find_lin_field(key)) = value;
    // A refused line, also one whose coefficients the fields cannot hold,
    // writes nothing, not even the other line.
    if (!lin.calculate()) return refused_input();
    editor().take_linearisation(lin.result);
    c.out << "lin_flags = " << lin.result.lin_flags << '\n';
    Outcome shown = with_fields({}, c, "fields", all_keys(layout));
    if (!editor().press_transfer()) return refused_input();
    Outcome done = with_coeff(write_when_asked(c));
    done.fields["lin_flags"] = lin.result.lin_flags;
    done.fields["fields"] = shown.fields["fields"];
    return done;
}

} // namespace

const std::vector<CommandDef>& calibration_commands() {
    static const std::vector<CommandDef> table = {
        {"coeff", {Arg::Hex16}, "coeff ADR", run_coeff},
        {"coeff-set",
         {Arg::Hex16, Arg::Text},
         "coeff-set ADR KEY=TEXT...",
         [](const CommandCall& c) { return with_coeff(run_coeff_set(c)); }},
        {"coeff-reset",
         {Arg::Hex16},
         "coeff-reset ADR",
         [](const CommandCall& c) { return with_coeff(run_coeff_reset(c)); }},
        {"calc", {Arg::Hex16, Arg::Text}, "calc ADR SETPOINT [INT-SETPOINT]", run_calc},
        {"linearise", {Arg::Hex16, Arg::Text}, "linearise ADR KEY=TEXT...", run_linearise},
    };
    return table;
}

} // namespace selvane::cli
