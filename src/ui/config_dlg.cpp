#include "ui/config_dlg.h"

#include <exception>

#include "framework/afxprogress.h"
#include "image/hex_export.h"
#include "image/image_words.h"
#include "platform/timing.h"
#include "programmer/programming_run.h"
#include "ui/about_dlg.h"

using trovik::FieldKind;
using trovik::ProgrammingOutcome;
using trovik::ProgrammingStatus;

namespace {

// Tells the progress box how far a run has come, and shows "Verify Failed"
// the moment it happens, while the chip is still in program mode.
class ProgressObserver : public trovik::ProgrammingObserver {
public:
    explicit ProgressObserver(CProgressSink& sink) : m_sink(sink) {}

    void OnProgress(std::size_t word, std::size_t programmed) override {
        const std::string line =
            word < trovik::kProgramWordCount
                ? "Programming word " + std::to_string(word + 1) + " of " +
                      std::to_string(trovik::kProgramWordCount) + "; " + std::to_string(programmed) +
                      " written so far."
                : "Programming the configuration word; " + std::to_string(programmed) + " words written.";
        m_sink.SetProgress(static_cast<int>(word), line);
    }

    void OnVerifyFailed(const ProgrammingOutcome&) override {
        m_sink.RunOnWindowThread([] { AfxMessageBox(trovik::kVerifyFailedMessage); });
    }

    bool StopRequested() override { return m_sink.StopRequested(); }

private:
    CProgressSink& m_sink;
};

}  // namespace

BEGIN_MESSAGE_MAP(CConfigDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IDC_CONFIGURATION1, &CConfigDlg::OnConfiguration1)
    ON_BN_CLICKED(IDC_CONFIGURATION2, &CConfigDlg::OnConfiguration2)
    ON_BN_CLICKED(IDC_CREATE_HEX_FILE, &CConfigDlg::OnCreateHexFile)
END_MESSAGE_MAP()

CConfigDlg::CConfigDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_hIcon(AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr) {}

CConfigDlg::~CConfigDlg() = default;

void CConfigDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COM_PORT, m_comPort);
    // The fields in their reading order, with the checks the command line
    // uses too; the first one rejected ends the exchange.
    for (const trovik::SettingsField& field : trovik::kSettingsFields) ExchangeField(pDX, field);
}

void CConfigDlg::ExchangeField(CDataExchange* pDX, const trovik::SettingsField& field) {
    switch (field.kind) {
        case FieldKind::Int:
        case FieldKind::Byte:
        case FieldKind::Text: {
            std::string text = trovik::FieldText(m_settings, field);
            DDX_Text(pDX, field.controlId, text);
            if (!pDX->m_bSaveAndValidate) {
                if (field.kind == FieldKind::Text) DDV_MaxChars(pDX, field.highest);
            } else if (auto message = trovik::SetFieldFromText(m_settings, field, text)) {
                AfxMessageBox(*message, MB_ICONEXCLAMATION);
                pDX->Fail();
            }
            break;
        }
        case FieldKind::Flag: {
            int value = trovik::FieldNumber(m_settings, field);
            DDX_Check(pDX, field.controlId, value);
            trovik::SetFieldIndex(m_settings, field, value);
            break;
        }
        case FieldKind::Index: {
            int value = trovik::FieldNumber(m_settings, field);
            if (field.id == trovik::FieldId::ShownProfile) DDX_Radio(pDX, field.controlId, value);
            else DDX_CBIndex(pDX, field.controlId, value);
            trovik::SetFieldIndex(m_settings, field, value);
            break;
        }
    }
}

BOOL CConfigDlg::OnInitDialog() {
    if (!CDialog::OnInitDialog()) return FALSE;

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    const std::string aboutItem = AfxLoadString(IDS_ABOUTBOX);
    if (pSysMenu != nullptr && !aboutItem.empty()) {
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutItem);
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Tests and accessibility tools find a setting's control by its key.
    for (const trovik::SettingsField& field : trovik::kSettingsFields)
        GetDlgItem(field.controlId)->SetObjectName(trovik::QualifiedKey(field));

    for (int i = 0; i < trovik::kComPortCount; ++i) {
        const std::string name = trovik::ComPortName(i);
        m_comPort.SetItemToolTip(i, name + " opens " + PortDevice(Ports(), name));
    }
    // The focus goes to the first tab stop, Configuration 1's icon number.
    return TRUE;
}

void CConfigDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0u) == static_cast<UINT>(IDM_ABOUTBOX)) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CConfigDlg::OnConfiguration1() { ShowProfile(0); }

void CConfigDlg::OnConfiguration2() { ShowProfile(1); }

// Pair by pair: the shown profile's control, then its partner's; nothing is
// read or written.
void CConfigDlg::ShowProfile(int shown) {
    for (const trovik::SettingsField& field : trovik::kSettingsFields) {
        if (field.profile != shown) continue;
        GetDlgItem(field.controlId)->ShowWindow(SW_SHOW);
        GetDlgItem(trovik::FindField(field.id, 1 - shown).controlId)->ShowWindow(SW_HIDE);
    }
}

void CConfigDlg::OnOK() { OnProgramPic(); }

void CConfigDlg::OnCreateHexFile() {
    if (!UpdateData(TRUE)) return;
    // Unlike a silent failure, every outcome gets its message: the saved
    // file, or what kept the template from being read or the file from
    // being written.
    AfxMessageBox(trovik::ExportHexFile(m_files, m_settings).message);
}

void CConfigDlg::OnProgramPic() {
    if (!UpdateData(TRUE)) return;
    const trovik::PortChoice port = trovik::PortNameForIndex(m_settings.comPortIndex);
    if (port.name.empty()) {
        AfxMessageBox(port.error);
        return;
    }

    const trovik::HexImageRead built = trovik::BuildImageFromTemplate(m_files, m_settings);
    if (!built.image) {
        AfxMessageBox(built.error + " Nothing was programmed.");
        return;
    }
    const trovik::ChipWords words{trovik::BuildWordTable(*built.image), trovik::kConfigurationWord};

    // The run works on a thread of its own, while a modal progress box
    // keeps the window painted and takes its input.
    trovik::PortEnvironment& ports = Ports();
    ProgrammingOutcome outcome;
    AfxRunWithProgress(AfxGetAppName(), "Entering program mode on " + port.name + "...",
                       static_cast<int>(trovik::kProgramWordCount), [&](CProgressSink& sink) {
                           ProgressObserver observer(sink);
                           trovik::SystemSleeper realSleeper;
                           trovik::Sleeper& sleeper = ports.SleeperFor(port.name, realSleeper);
                           if (&sleeper == &realSleeper) trovik::RaiseProcessPriority();
                           try {
                               outcome = trovik::RunProgramming(words, port.name, ports.Ports(), sleeper, observer);
                           } catch (const std::exception& e) {
                               outcome.status = ProgrammingStatus::PortError;
                               outcome.message = std::string("Programming stopped: ") + e.what() +
                                                 ". The chip was taken out of program mode and the port "
                                                 "closed; program it again.";
                           } catch (...) {
                               outcome.status = ProgrammingStatus::PortError;
                               outcome.message = "Programming stopped after an unexpected error. The chip was "
                                                 "taken out of program mode and the port closed; program it again.";
                           }
                       });
    // "Verify Failed" has been shown during the run.
    if (outcome.status != ProgrammingStatus::VerifyFailed) AfxMessageBox(outcome.message);
}

trovik::PortEnvironment& CConfigDlg::Ports() {
    if (m_pPorts == nullptr) {
        m_ownPorts = std::make_unique<trovik::PortEnvironment>(m_machinePorts, m_files);
        m_pPorts = m_ownPorts.get();
    }
    return *m_pPorts;
}
