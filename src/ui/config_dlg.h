#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/afxprogress.h"
#include "framework/afxwin.h"
#include "platform/file_access.h"
#include "resources/resource.h"
#include "resources/setting_controls.h"
#include "settings/settings_fields.h"
#include "settings/tracker_settings.h"
#include "ui/programming_ports.h"

// The main dialog: both configurations in the same places, one shown at a
// time, and the two actions that use them both; from its menu, reading a
// tracker into the window and opening and saving settings.
class CConfigDlg : public CDialog {
public:
    explicit CConfigDlg(CWnd* pParent = nullptr);
    ~CConfigDlg() override;

    enum { IDD = IDD_TROVIK_DIALOG };

    // Where "Program PIC" programs; the machine's serial ports unless set.
    // The ports must outlive the dialog.
    void SetProgrammingPorts(trovik::PortEnvironment& ports) { m_pPorts = &ports; }
    // Where the port list's ports after COM1 to COM8 come from; the
    // machine's own listing unless set.
    void SetPortLister(std::function<trovik::PortListResult()> lister) { m_listPorts = std::move(lister); }

    // The template of "Create Hex File" and "Program PIC" when it is not
    // TROVIK.HEX in the start folder: its full path and where it came from.
    std::string TemplateDescription() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The dialog's OK command is "Program PIC"; the dialog stays open.
    void OnOK() override;
    // Closing the dialog while the chip is being programmed stops the run
    // safely first; the dialog closes when it has.
    void OnCancel() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnConfiguration1();
    afx_msg void OnConfiguration2();
    afx_msg void OnCreateHexFile();
    afx_msg void OnDropDownComPort();
    void OnProgramPic();
    void OnReadPic();
    void OnOpen();
    void OnSaveSettings();

    DECLARE_MESSAGE_MAP()

private:
    void ExchangeField(CDataExchange* pDX, const trovik::SettingsField& field);
    // The port list: COM1 to COM8 (comPortIndex), then the machine's other
    // ports (the settings' port by name).
    void ExchangePort(CDataExchange* pDX);
    void RefreshPortList();
    // Selects the entry that opens `port`, adding one when the machine has
    // no such port now.
    void SelectPort(const std::string& port);
    // What the list's selection opens: "COM3", "/dev/serial/by-id/...".
    std::string SelectedPort() const;
    // The settings as the boxes will show them: `settings`' tracker values
    // with the window's own (the port, the shown configuration), or the
    // settings' own too.
    void ShowSettings(trovik::TrackerSettings settings, bool withWindowSettings);
    // Shows one profile's controls and hides the other's.
    void ShowProfile(int shown);
    trovik::PortEnvironment& Ports();
    // Runs a job with the chip beside the progress box.
    void RunOnChip(const std::string& firstLine, const std::function<void(CProgressSink&)>& work);
    static std::string CurrentFolder();
    // Takes this image as the template until the program ends.
    void UseTemplate(const std::string& path, bool readFromChip);
    // Added to a message that says the template cannot be read: where
    // Trovik looked and what to do.
    std::string MissingTemplateAdvice() const;
    // Added to a message that says a template other than the start
    // folder's served: which one.
    std::string TemplateUsedNote() const;

    trovik::TrackerSettings m_settings;
    HICON m_hIcon;
    trovik::SystemFileAccess m_files;
    trovik::PortEnvironment* m_pPorts = nullptr;
    std::unique_ptr<trovik::MachinePorts> m_ownPorts;
    CComboBox m_comPort;
    bool m_bWorking = false;          // a run on the chip is under way
    bool m_bCloseWhenDone = false;    // the user closed the dialog meanwhile
    std::function<trovik::PortListResult()> m_listPorts;
    std::vector<PortListEntry> m_otherPorts;  // the list's entries after COM8
    // TROVIK.HEX in the start folder, an image chosen with Open..., or the
    // tracker's own firmware as Read PIC kept it.
    enum class TemplateOrigin { StartFolder, Opened, ReadFromChip };
    std::string m_templatePath;
    TemplateOrigin m_templateOrigin = TemplateOrigin::StartFolder;
};
