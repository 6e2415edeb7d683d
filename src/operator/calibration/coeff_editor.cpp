#include "operator/calibration/coeff_editor.h"

#include "diag/report.h"
#include "engine/conversion/coeff_codec.h"
#include "engine/conversion/raw_decode.h"
#include "engine/sensor_types.h"
#include "operator/calibration/coeff_field_labels.h"
#include "operator/calibration/level_linearisation.h"
#include "operator/typed_field.h"

#include <cstdio>
#include <optional>

namespace selvane {

namespace {

enum class Enc {
    Offset,   // signed 16-bit count, little-endian
    ParId,    // one byte
    Float,    // big-endian single precision
    Kind,     // unsigned 16-bit, big-endian
    RawCount, // read-only: a count of the last reading
    Value,    // read-only: a converted value of the last reading
};

struct FieldSpec {
    CoeffField field;
    Enc enc;
    int at;               // coefficient byte, raw byte or value index
    const char* not_init; // floats: the text of an erased value
    int decimals = 4;     // values
};

// The fields of a type; the editable ones come first, in the order Transfer
// takes them.
std::vector<FieldSpec> field_specs(int typ) {
    using F = CoeffField;
    const int b = pt100_base(typ);
    switch (coeff_layout(typ)) {
    case CoeffLayout::Veltor:
        return {{F::VeltorOffset, Enc::Offset, 0, nullptr},
                {F::VeltorIstCnt, Enc::RawCount, 0, nullptr},
                {F::VeltorIstoC, Enc::Value, 0, nullptr}};
    case CoeffLayout::VeltorInt:
        return {{F::INTOffset, Enc::Offset, 2, nullptr},
                {F::VeltorOffset, Enc::Offset, 0, nullptr},
                {F::VeltorIstCnt, Enc::RawCount, 0, nullptr},
                {F::VeltorIstoC, Enc::Value, 0, nullptr},
                {F::INTIstCnt, Enc::RawCount, 2, nullptr},
                {F::INTIstoC, Enc::Value, 1, nullptr}};
    case CoeffLayout::Level:
        return {{F::SetNo, Enc::ParId, 0, nullptr},
                {F::PX0, Enc::Float, 1, "(not init.)"},
                {F::PX1, Enc::Float, 5, "(not init.)"},
                {F::TX0, Enc::Float, 9, "(not init.)"},
                {F::TX1, Enc::Float, 13, "(not init.)"}};
    case CoeffLayout::Cell:
        return {{F::LDZero, Enc::Float, 0, "0.0 (not init.)"},
                {F::LDEnd, Enc::Float, 4, "0.0 (not init.)"},
                {F::LDTyp, Enc::Kind, 8, nullptr},
                {F::LDOffset, Enc::Float, 10, "0.0"},
                {F::LDist, Enc::Value, 0, nullptr, 5}};
    case CoeffLayout::PT100:
        return {{F::SetNoPT, Enc::ParId, b, nullptr},
                {F::PTOff, Enc::Float, b + 1, "0.0 (not init.)"},
                {F::PTMulti, Enc::Float, b + 5, "1.0 (not init.)"},
                {F::PTIstoC, Enc::Value, 0, nullptr}};
    case CoeffLayout::None: break;
    }
    return {};
}

std::string g_text(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string int_text(long v) {
    return std::to_string(v);
}

std::string shown_text(const NodeRecord& n, const FieldSpec& s) {
    char buf[64];
    switch (s.enc) {
    case Enc::Offset: return int_text(get_offset_count(n.coeff + s.at));
    case Enc::ParId: return int_text(n.coeff[s.at]);
    case Enc::Kind: return int_text(get_u16_be(n.coeff + s.at));
    case Enc::RawCount: return int_text(get_u16_le(n.raw + s.at));
    case Enc::Float: {
        float v = get_float_be(n.coeff + s.at);
        return v > 1.0e29f ? s.not_init : g_text(v);
    }
    case Enc::Value:
        std::snprintf(buf, sizeof buf, "%.*f", s.decimals, double{n.reading.value[s.at]});
        return buf;
    }
    return {};
}

// An unedited not-initialised text stands for the number it begins with:
// 0.0 for "(not init.)" and "0.0 (not init.)", 1.0 for "1.0 (not init.)".
float not_init_value(std::string_view text) {
    const Typed<float> v = typed_float(text.substr(0, text.find(' ')));
    return v.ok() ? v.value : 0.0f;
}

// The value a float field's text stands for; nothing (reported) when refused.
std::optional<float> float_value(const FieldSpec& s, const std::string& text) {
    if (s.not_init && text == s.not_init) return not_init_value(text);
    return float_field(coeff_field_label(s.field), text);
}

// Takes one field's text into the copy. False when refused (reported).
bool take_field(NodeRecord& n, const FieldSpec& s, const std::string& text, bool& changed) {
    uint8_t* p = n.coeff + s.at;
    const char* label = coeff_field_label(s.field);
    switch (s.enc) {
    case Enc::Offset: {
        auto v = int_field(label, text, -32768, 32767,
                           "Value out of Range:\nOffset -32768..32767 (dec)");
        if (!v) return false;
        if (*v != get_offset_count(p)) {
            put_offset_count(p, static_cast<int16_t>(*v));
            changed = true;
        }
        return true;
    }
    case Enc::ParId: {
        auto v = int_field(label, text, 0, 255, "Value out of Range:\nPar.-ID 0..255 (dec)");
        if (!v) return false;
        if (*v != *p) {
            *p = static_cast<uint8_t>(*v);
            changed = true;
        }
        return true;
    }
    case Enc::Float: {
        // Comparing texts keeps the digits "%g" does not show in an unedited field.
        if (g_text(get_float_be(p)) == text) return true;
        auto v = float_value(s, text);
        if (!v) return false;
        put_float_be(p, *v);
        changed = true;
        return true;
    }
    case Enc::Kind: {
        if (int_text(get_u16_be(p)) == text) return true;
        auto v = int_field(label, text, 0, 0xFFFF, nullptr);
        if (!v) return false;
        put_u16_be(p, static_cast<uint16_t>(*v));
        changed = true;
        return true;
    }
    case Enc::RawCount:
    case Enc::Value: return true;
    }
    return true;
}

} // namespace

CoeffEditor::CoeffEditor() {
    text(CoeffField::VeltorSoll) = "PT Soll";
    text(CoeffField::INTSoll) = "INT Soll";
    text(CoeffField::PTSoll) = "Soll";
    text(CoeffField::LDsoll) = "Soll";
}

void CoeffEditor::show() {
    node = bk_selected();
    transfer = false;
    for (const FieldSpec& s : field_specs(node.typ)) text(s.field) = shown_text(node, s);
    if (coeff_layout(node.typ) == CoeffLayout::Level) {
        shown_par_id = node.coeff[0];
        for (int i = 0; i < 4; ++i) shown_level[i] = get_float_be(node.coeff + 1 + 4 * i);
    }
    changed = false;
}

std::string CoeffEditor::caption(std::string_view present) const {
    char tail[48];
    std::snprintf(tail, sizeof tail, " - Adr.: %04X, Type: %d", node.adr, node.typ);
    return std::string(present.substr(0, present.find(' '))) + tail;
}

std::vector<std::string> CoeffEditor::list_lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < node.coeff_rd_flag && i < BK_MAX_COEFF; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%02d: %d", i, node.coeff[i]);
        lines.push_back(line);
    }
    return lines;
}

// All fields or none: a refused field leaves the copy as it was.
bool CoeffEditor::press_transfer() {
    NodeRecord taken = node;
    bool any = changed;
    for (const FieldSpec& s : field_specs(node.typ))
        if (!take_field(taken, s, text(s.field), any)) return false;
    node = taken;
    changed = any;
    if (changed) {
        bk_selected() = node;
        transfer = true;
    }
    return true;
}

bool CoeffEditor::press_reset(const AskOk& ask) {
    if (!ask(RESET_QUESTION)) return false;
    const int count = sensor_types[node.typ_index].coeff_count;
    for (int i = 0; i < count && i < BK_MAX_COEFF; ++i) node.coeff[i] = 0xFF;
    bk_selected() = node;
    transfer = changed = true;
    return true;
}

bool CoeffEditor::may_linearise(const AskOk& ask) const {
    bool set = shown_par_id != 255;
    for (float v : shown_level) set = set || v < 1.0e29f;
    return !set || ask(OVERWRITE_QUESTION);
}

void CoeffEditor::take_linearisation(const LinResult& lin) {
    if (lin.lin_flags != 0) text(CoeffField::SetNo) = "1";
    if (lin.lin_flags & LIN_PRESSURE) {
        text(CoeffField::PX0) = g_text(lin.PX0);
        text(CoeffField::PX1) = g_text(lin.PX1);
    }
    if (lin.lin_flags & LIN_TEMPERATURE) {
        text(CoeffField::TX0) = g_text(lin.TX0);
        text(CoeffField::TX1) = g_text(lin.TX1);
    }
}

} // namespace selvane
