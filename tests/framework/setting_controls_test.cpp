// The main dialog's template against the settings' field table: every
// field has its control, of the kind its values need.

#include <gtest/gtest.h>

#include <map>

#include "resources/resource.h"
#include "resources/resource_data.h"
#include "resources/setting_controls.h"
#include "settings/settings_fields.h"

namespace trovik {
namespace {

namespace rs = trovik::resources;

TEST(SettingControls, TheTemplateHasAControlForEveryFieldAndItsListEntries) {
    const rs::DialogTemplate* dialogTemplate = rs::FindDialogTemplate(IDD_TROVIK_DIALOG);
    ASSERT_NE(dialogTemplate, nullptr);
    for (const SettingsField& field : kSettingsFields) {
        const rs::DialogControl* control = nullptr;
        for (const rs::DialogControl& c : dialogTemplate->controls)
            if (c.id == ControlOf(field)) control = &c;
        ASSERT_NE(control, nullptr) << QualifiedKey(field);
        const bool number = field.kind == FieldKind::Int || field.kind == FieldKind::Byte;
        if (number || field.kind == FieldKind::Text) {
            EXPECT_EQ(control->kind, rs::ControlKind::Edit) << QualifiedKey(field);
            EXPECT_EQ((control->style & rs::kDigitsOnly) != 0, number) << QualifiedKey(field);
            EXPECT_EQ((control->style & rs::kUpperCase) != 0, field.upperCase) << QualifiedKey(field);
        }
        // Configuration 2's controls start hidden, everything else shown.
        EXPECT_EQ((control->style & rs::kVisible) != 0, field.profile != 1) << QualifiedKey(field);
    }
    // The lists' entries are the settings' own, in index order.
    std::map<int, std::vector<std::string>> lists;
    for (const rs::DialogInitEntry& entry : rs::FindDialogInit(IDD_TROVIK_DIALOG))
        lists[entry.controlId].emplace_back(entry.text);
    const std::vector<std::string> messages(kMessageListEntries.begin(), kMessageListEntries.end());
    EXPECT_EQ(lists[IDC_MESSAGE_BITS1], messages);
    EXPECT_EQ(lists[IDC_MESSAGE_BITS2], messages);
    ASSERT_EQ(lists[IDC_COM_PORT].size(), std::size_t{kComPortCount});
    for (int i = 0; i < kComPortCount; ++i) EXPECT_EQ(lists[IDC_COM_PORT][static_cast<std::size_t>(i)], ComPortName(i));
}

}  // namespace
}  // namespace trovik
