#pragma once

#include "settings/settings_fields.h"

namespace trovik {

// The control of the main dialog that shows a setting, and the other way
// round: the dialog's data exchange and its tests find a setting's box by
// these.
int ControlOf(const SettingsField& field);
// The setting a control shows; null for a control that shows none.
const SettingsField* FieldOfControl(int controlId);

}  // namespace trovik
