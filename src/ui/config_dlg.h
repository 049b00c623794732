#pragma once

#include <memory>

#include "framework/afxwin.h"
#include "platform/file_access.h"
#include "platform/serial_ports.h"
#include "resources/resource.h"
#include "settings/settings_fields.h"
#include "settings/tracker_settings.h"
#include "ui/programming_ports.h"

// The main dialog: both configurations in the same places, one shown at a
// time, and the two actions that use them both.
class CConfigDlg : public CDialog {
public:
    explicit CConfigDlg(CWnd* pParent = nullptr);
    ~CConfigDlg() override;

    enum { IDD = IDD_TROVIK_DIALOG };

    // Where "Program PIC" programs; the machine's serial ports unless set.
    // The ports must outlive the dialog.
    void SetProgrammingPorts(trovik::PortEnvironment& ports) { m_pPorts = &ports; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The dialog's OK command is "Program PIC"; the dialog stays open.
    void OnOK() override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnConfiguration1();
    afx_msg void OnConfiguration2();
    afx_msg void OnCreateHexFile();
    void OnProgramPic();

    DECLARE_MESSAGE_MAP()

private:
    void ExchangeField(CDataExchange* pDX, const trovik::SettingsField& field);
    // Shows one profile's controls and hides the other's.
    void ShowProfile(int shown);
    trovik::PortEnvironment& Ports();

    trovik::TrackerSettings m_settings;
    HICON m_hIcon;
    trovik::SystemFileAccess m_files;
    trovik::PortEnvironment* m_pPorts = nullptr;
    trovik::SystemPortFactory m_machinePorts;
    std::unique_ptr<trovik::PortEnvironment> m_ownPorts;
    CComboBox m_comPort;
};
