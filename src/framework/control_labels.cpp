/*
 * Pairs a dialog template's controls with the static texts that label them and the group boxes
 * that hold them, judging by geometry alone, and strips access-key markers from label text. Both
 * finders get each control's rectangle from AreaOf, where a drop-down list counts only as high as
 * it is drawn closed. For every candidate control they scan every control of the template, so the
 * work grows with the square of its size. When two candidates are equally good, the earlier one in
 * the template is kept, because both comparisons are strict.
 */
#include "framework/control_labels.h"

#include <climits>
#include <optional>

namespace afx {
namespace rs = trovik::resources;

namespace {

// Dialog units; the template's cy for a list is its dropped-down height, which would otherwise
// reach labels far below it.
constexpr int kClosedListHeight = 12;

struct Area {
    int left, top, right, bottom;

    // Shared edges count as inside, so a control flush with a group box's border is still held by
    // it.
    bool Holds(const Area& other) const {
        return left <= other.left && top <= other.top && other.right <= right && other.bottom <= bottom;
    }
    // Computed in long long so that width times height cannot overflow int.
    long long Size() const { return static_cast<long long>(right - left) * (bottom - top); }
};

// Where a control is drawn, a list closed.
Area AreaOf(const rs::DialogControl& c) {
    const int height = c.kind == rs::ControlKind::DropDownList ? kClosedListHeight : c.cy;
    return Area{c.x, c.y, c.x + c.cx, c.y + height};
}

}  // namespace

std::vector<ControlLabel> FindControlLabels(const rs::DialogTemplate& dialogTemplate) {
    const auto& controls = dialogTemplate.controls;
    auto area = [&](std::size_t i) { return AreaOf(controls[i]); };
    std::vector<ControlLabel> labels;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind != rs::ControlKind::Edit && controls[i].kind != rs::ControlKind::DropDownList) continue;
        const Area box = area(i);
        std::optional<std::size_t> nearest;
        int nearestGap = INT_MAX;
        for (std::size_t j = 0; j < controls.size(); ++j) {
            if (controls[j].kind != rs::ControlKind::Static) continue;
            const Area text = area(j);
            // The overlap tests are strict, so rectangles that only touch at an edge are neither
            // on the same line nor in the same column.
            const bool sameLine = text.top < box.bottom && box.top < text.bottom;
            const bool sameColumn = text.left < box.right && box.left < text.right;
            int gap = INT_MAX;
            // A static to the left on the same line scores its horizontal gap, and one above in
            // the same column its vertical gap. Any other static keeps INT_MAX and can never win.
            // Example: a label ending at x=40 before a box at x=44 scores 4, which beats a label 6
            // units above.
            if (sameLine && text.right <= box.left) gap = box.left - text.right;
            else if (sameColumn && text.bottom <= box.top) gap = box.top - text.bottom;
            if (gap < nearestGap) {
                nearest = j;
                nearestGap = gap;
            }
        }
        // An edit box or list with no static to its left or above gets no entry.
        if (nearest) labels.push_back({i, *nearest});
    }
    return labels;
}

std::vector<ControlGroup> FindControlGroups(const rs::DialogTemplate& dialogTemplate) {
    const auto& controls = dialogTemplate.controls;
    std::vector<ControlGroup> groups;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == rs::ControlKind::GroupBox) continue;
        const Area control = AreaOf(controls[i]);
        std::optional<std::size_t> smallest;
        // The smallest box that holds the control wins, so nested group boxes give the innermost
        // one.
        for (std::size_t j = 0; j < controls.size(); ++j)
            if (controls[j].kind == rs::ControlKind::GroupBox && AreaOf(controls[j]).Holds(control) &&
                (!smallest || AreaOf(controls[j]).Size() < AreaOf(controls[*smallest]).Size()))
                smallest = j;
        if (smallest) groups.push_back({i, *smallest});
    }
    return groups;
}

std::string LabelText(const rs::DialogControl& label) {
    return (label.style & rs::kNoPrefix) != 0 ? std::string(label.text) : TextWithoutAccessKey(label.text);
}

std::string TextWithoutAccessKey(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An '&' followed by any character keeps only that character: "&&" gives "&" and "&File"
        // gives "File". A lone '&' at the end is kept.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

}  // namespace afx
