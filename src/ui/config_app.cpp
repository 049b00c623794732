/*
 * Runs the settings dialog once as a modal window with the machine's ports. It builds the help
 * text from the start folder, the port summary and the dialog's template description.
 */
#include "ui/config_app.h"

#include <filesystem>
#include <system_error>

#include "ui/config_dlg.h"
#include "ui/help_text.h"

BEGIN_MESSAGE_MAP(CConfigApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// The one application object.
CConfigApp theApp;

CConfigApp::CConfigApp() = default;

CConfigApp::~CConfigApp() = default;

BOOL CConfigApp::InitInstance() {
    m_ports = MakeProgrammingPorts(m_files);
    CConfigDlg dlg;
    dlg.SetProgrammingPorts(m_ports->Environment());
    // The dialog is the main window only while it runs, since it is a local that ends with
    // InitInstance. HelpText finds it through this pointer.
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // Closing the dialog ends the program; there is no message loop to run.
    return FALSE;
}

std::string CConfigApp::HelpText() const {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const std::string summary =
        m_ports ? PortSummary(m_ports->Environment()) : "COM1 to COM8 are the machine's first eight serial ports.";
    const auto* dialog = dynamic_cast<const CConfigDlg*>(m_pMainWnd);
    return ConfigHelpText(error ? std::string("the folder Trovik was started in") : folder.string(),
                          dialog != nullptr ? dialog->TemplateDescription() : std::string(), summary);
}
