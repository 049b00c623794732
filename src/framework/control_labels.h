#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "resources/resource_data.h"

namespace afx {

// The static text that labels each edit box and drop-down list of a
// template, for screen readers: the nearest one to its left on the same
// line, or above it in the same column. The place decides, not the template
// order: both profiles' controls lie on top of each other and share their
// labels, and the second profile's come last in the template. Geometry in
// dialog units; `closedListHeight` gives a list's height as drawn closed
// (the template's height is that of the list dropped down).
struct ControlLabel {
    std::size_t control;  // index in the template
    std::size_t label;
};
std::vector<ControlLabel> FindControlLabels(const trovik::resources::DialogTemplate& dialogTemplate,
                                            const std::function<int(std::size_t)>& closedListHeight);

// A label's text as it is read out: without the '&' that marks its access
// key ("&&" is one '&').
std::string TextWithoutAccessKey(std::string_view text);

}  // namespace afx
