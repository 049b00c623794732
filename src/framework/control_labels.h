#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resource_data.h"

namespace afx {

// The static text that labels each edit box and drop-down list of a
// template, for screen readers: the nearest one to its left on the same
// line, or above it in the same column. The place decides, not the template
// order: both profiles' controls lie on top of each other and share their
// labels, and the second profile's come last in the template. Geometry in
// dialog units; a list counts as high as it is drawn closed, an edit box's
// height (the template gives its height dropped down).
struct ControlLabel {
    std::size_t control;  // index in the template
    std::size_t label;
};
std::vector<ControlLabel> FindControlLabels(const trovik::resources::DialogTemplate& dialogTemplate);

// The group box that holds each control of a template, for screen readers:
// the smallest one whose area holds the control's (a list's as high as it is
// drawn closed). Controls outside every group box have none.
struct ControlGroup {
    std::size_t control;  // index in the template
    std::size_t group;
};
std::vector<ControlGroup> FindControlGroups(const trovik::resources::DialogTemplate& dialogTemplate);

// A label's text as it is read out: without the '&' that marks its access
// key ("&&" is one '&'), unless the label shows '&' as it is.
std::string LabelText(const trovik::resources::DialogControl& label);
std::string TextWithoutAccessKey(std::string_view text);

}  // namespace afx
