#include "ui/config_dlg.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "framework/afxprogress.h"
#include "image/chip_backup.h"
#include "image/hex_export.h"
#include "image/image_words.h"
#include "image/settings_block.h"
#include "platform/local_time.h"
#include "platform/timing.h"
#include "programmer/programming_run.h"
#include "ui/about_dlg.h"

using trovik::FieldKind;
using trovik::ProgrammingOutcome;
using trovik::ProgrammingStatus;

namespace {

// Tells the progress box how far a session with the chip has come.
class ProgressObserver : public trovik::SessionObserver {
public:
    ProgressObserver(CProgressSink& sink, std::string doing) : m_sink(sink), m_doing(std::move(doing)) {}

    void OnProgress(std::size_t word, std::size_t written) override {
        std::string line = m_doing + " word " + std::to_string(std::min(word + 1, trovik::kProgramWordCount)) +
                           " of " + std::to_string(trovik::kProgramWordCount);
        line += m_doing == "Programming" ? "; " + std::to_string(written) + " written so far." : ".";
        m_sink.SetProgress(static_cast<int>(word), line);
    }

    bool StopRequested() override { return m_sink.StopRequested(); }

private:
    CProgressSink& m_sink;
    std::string m_doing;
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
    const trovik::ExportResult result = trovik::ExportHexFile(m_files, m_settings);
    std::string message = result.message;
    for (const std::string& note : result.notes) message += "\n\n" + note;
    AfxMessageBox(message);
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
    const std::vector<std::string> notes = trovik::BeaconTextTails(*built.image, m_settings);
    // What the chip holds now is kept beside the template before anything
    // is written over it.
    const std::string backupPath = trovik::NewBackupPath(m_files, ".", trovik::LocalTimestamp());
    if (auto problem = m_files.CheckNewFile(backupPath)) {
        AfxMessageBox("Before programming, Trovik saves what the chip holds as " + backupPath + " in " +
                      CurrentFolder() + ", but it cannot: " + *problem +
                      ". Start Trovik in a folder you can write, with the template. Nothing was programmed.");
        return;
    }

    // The run works on a thread of its own, while the progress box keeps
    // the window painted and offers to stop it.
    trovik::PortEnvironment& ports = Ports();
    ProgrammingOutcome outcome;
    RunOnChip("Entering program mode on " + port.name + "...", [&](CProgressSink& sink) {
        ProgressObserver observer(sink, "Programming");
        trovik::SystemSleeper realSleeper;
        trovik::Sleeper& sleeper = ports.SleeperFor(port.name, realSleeper);
        if (&sleeper == &realSleeper) trovik::RaiseProcessPriority();
        outcome = trovik::RunProgramming(words, port.name, ports.Ports(), sleeper, observer);
    }, [&](const std::string& failure) {
        outcome.status = ProgrammingStatus::PortError;
        outcome.message = failure;
    });

    std::string message = outcome.message;
    if (outcome.status == ProgrammingStatus::Programmed)
        for (const std::string& note : notes) message += "\n\n" + note;
    if (outcome.ChangedTheChip()) {
        const trovik::BackupOutcome backup = trovik::SaveChipBackup(m_files, backupPath, outcome.before);
        message += "\n\n" + backup.message;
        if (backup.kind == trovik::BackupOutcome::Kind::Saved)
            message += " It is in " + CurrentFolder() + "; trovik-cli program --image puts it back.";
    }
    AfxMessageBox(message);
    if (m_bCloseWhenDone) EndDialog(IDCANCEL);
}

void CConfigDlg::RunOnChip(const std::string& firstLine, const std::function<void(CProgressSink&)>& work,
                           const std::function<void(const std::string&)>& failed) {
    m_bWorking = true;
    AfxRunWithProgress(AfxGetAppName(), firstLine, static_cast<int>(trovik::kProgramWordCount),
                       [&](CProgressSink& sink) {
                           try {
                               work(sink);
                           } catch (const std::exception& e) {
                               failed(std::string("The run stopped: ") + e.what() +
                                      ". The chip was taken out of program mode and the port closed.");
                           } catch (...) {
                               failed("The run stopped after an unexpected error. The chip was taken out of "
                                      "program mode and the port closed.");
                           }
                       },
                       this);
    m_bWorking = false;
}

void CConfigDlg::OnCancel() {
    if (m_bWorking) {
        m_bCloseWhenDone = true;
        AfxStopRunningWork();
        return;
    }
    CDialog::OnCancel();
}

std::string CConfigDlg::CurrentFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string("the folder Trovik was started in") : folder.string();
}

trovik::PortEnvironment& CConfigDlg::Ports() {
    if (m_pPorts == nullptr) {
        m_ownPorts = std::make_unique<trovik::PortEnvironment>(m_machinePorts, m_files);
        m_pPorts = m_ownPorts.get();
    }
    return *m_pPorts;
}
