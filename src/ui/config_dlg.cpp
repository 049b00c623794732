#include "ui/config_dlg.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <exception>
#include <filesystem>

#include "framework/afxprogress.h"
#include "image/chip_backup.h"
#include "image/hex_export.h"
#include "image/image_words.h"
#include "image/settings_block.h"
#include "image/settings_decode.h"
#include "programmer/chip_reader.h"
#include "settings_file/settings_file.h"
#include "text/hex_text.h"
#include "platform/local_time.h"
#include "platform/timing.h"
#include "programmer/programming_run.h"
#include "sim/run_estimate.h"
#include "ui/about_dlg.h"

using trovik::FieldKind;
using trovik::ProgrammingOutcome;
using trovik::ProgrammingStatus;

namespace {

// Tells the progress box how far a session with the chip has come, and
// how long the rest will take at the pace of the words so far.
class ProgressObserver : public trovik::SessionObserver {
public:
    ProgressObserver(CProgressSink& sink, std::string doing) : m_sink(sink), m_doing(std::move(doing)) {}

    void OnProgress(std::size_t word, std::size_t written) override {
        const auto now = std::chrono::steady_clock::now();
        if (word <= 1) m_first = now;
        m_sink.SetProgress(static_cast<int>(word), ProgressText(m_doing, word, written,
                                                                trovik::TimeLeft(now - m_first, word, trovik::kProgramWordCount)));
    }

    bool StopRequested() override { return m_sink.StopRequested(); }

private:
    CProgressSink& m_sink;
    std::string m_doing;
    std::chrono::steady_clock::time_point m_first{};
};

// The progress box's first line: what happens first, and how long the
// whole run will take when that is more than a minute.
std::string FirstLine(const std::string& port, const trovik::RunEstimate& estimate, bool upTo) {
    std::string line = "Entering program mode on " + port + "...";
    if (estimate.duration > trovik::kLongRun)
        line += std::string(" The run takes ") + (upTo ? "up to " : "") + "about " +
                trovik::MinutesSeconds(estimate.duration) + " (m:ss) on this port.";
    return line;
}

// What an image holds that its decoded settings do not carry back exactly,
// as the end of a message.
std::string NotesText(const std::vector<trovik::DecodeNote>& notes) {
    std::string text;
    for (const trovik::DecodeNote& note : notes)
        if (!note.remark)
            text += "\n- " + trovik::QualifiedKey(trovik::FindField(note.field, note.profile)) + ": " + note.text;
    return text.empty() ? text : "\n\nWhat the image holds that the window cannot show exactly:" + text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CConfigDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IDC_CONFIGURATION1, &CConfigDlg::OnConfiguration1)
    ON_BN_CLICKED(IDC_CONFIGURATION2, &CConfigDlg::OnConfiguration2)
    ON_BN_CLICKED(IDC_CREATE_HEX_FILE, &CConfigDlg::OnCreateHexFile)
    ON_CBN_DROPDOWN(IDC_COM_PORT, &CConfigDlg::OnDropDownComPort)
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
            if (field.id == trovik::FieldId::ComPortIndex) {
                ExchangePort(pDX);
                break;
            }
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
        for (const auto& [command, text] : {std::pair{IDM_READPIC, IDS_READPIC}, std::pair{IDM_OPEN, IDS_OPEN},
                                            std::pair{IDM_SAVE, IDS_SAVE}})
            pSysMenu->AppendMenu(MF_STRING, static_cast<UINT>(command), AfxLoadString(static_cast<UINT>(text)));
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutItem);
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Tests and accessibility tools find a setting's control by its key.
    for (const trovik::SettingsField& field : trovik::kSettingsFields)
        GetDlgItem(field.controlId)->SetObjectName(trovik::QualifiedKey(field));

    // The focus goes to the first tab stop, Configuration 1's icon number.
    return TRUE;
}

void CConfigDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    switch (static_cast<int>(nID & 0xFFF0u)) {
        case IDM_ABOUTBOX: {
            CAboutDlg dlgAbout;
            dlgAbout.DoModal();
            break;
        }
        case IDM_READPIC: OnReadPic(); break;
        case IDM_OPEN: OnOpen(); break;
        case IDM_SAVE: OnSaveSettings(); break;
        default: CDialog::OnSysCommand(nID, lParam); break;
    }
}

void CConfigDlg::OnConfiguration1() { ShowProfile(0); }

void CConfigDlg::OnConfiguration2() { ShowProfile(1); }

void CConfigDlg::ExchangePort(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_COM_PORT, m_comPort);
    if (!pDX->m_bSaveAndValidate) {
        RefreshPortList();
        SelectPort(trovik::ChosenPort(m_settings).name);
        return;
    }
    const int selected = m_comPort.GetCurSel();
    if (selected >= 0 && selected < trovik::kComPortCount) {
        m_settings.comPortIndex = selected;
        m_settings.port.clear();
    } else if (selected >= trovik::kComPortCount) {
        m_settings.port = m_otherPorts[static_cast<std::size_t>(selected - trovik::kComPortCount)].port;
    }
}

void CConfigDlg::RefreshPortList() {
    const std::string selected = m_comPort.GetCount() > 0 ? SelectedPort() : std::string();
    while (m_comPort.GetCount() > trovik::kComPortCount) m_comPort.DeleteString(trovik::kComPortCount);
    const trovik::PortListResult listing = m_listPorts ? m_listPorts() : trovik::ListSerialPorts();
    m_otherPorts = OtherPortEntries(listing);
    for (int i = 0; i < trovik::kComPortCount; ++i) {
        const std::string name = trovik::ComPortName(i);
        m_comPort.SetItemToolTip(i, name + " opens " + PortDevice(Ports(), name));
    }
    for (const PortListEntry& entry : m_otherPorts) {
        const int at = m_comPort.InsertString(-1, entry.label);
        std::string tip = "Opens " + entry.port + (entry.device != entry.port ? " (" + entry.device + ")" : "");
        if (Ports().Simulated(entry.port)) tip += "; here " + PortDevice(Ports(), entry.port) + " stands in for it";
        m_comPort.SetItemToolTip(at, tip);
    }
    if (!selected.empty()) SelectPort(selected);
}

void CConfigDlg::SelectPort(const std::string& port) {
    for (int i = 0; i < trovik::kComPortCount; ++i)
        if (trovik::ComPortName(i) == port) {
            m_comPort.SetCurSel(i);
            return;
        }
    for (std::size_t i = 0; i < m_otherPorts.size(); ++i)
        if (m_otherPorts[i].port == port || m_otherPorts[i].device == port) {
            m_comPort.SetCurSel(trovik::kComPortCount + static_cast<int>(i));
            return;
        }
    // A port the settings name that this machine does not have now: shown
    // all the same, so that the user sees what they will program through.
    m_otherPorts.push_back({port, port + " (not found on this machine now)", port});
    const int at = m_comPort.InsertString(-1, m_otherPorts.back().label);
    m_comPort.SetItemToolTip(at, "Opens " + port);
    m_comPort.SetCurSel(at);
}

std::string CConfigDlg::SelectedPort() const {
    const int selected = m_comPort.GetCurSel();
    if (selected >= trovik::kComPortCount && selected - trovik::kComPortCount < static_cast<int>(m_otherPorts.size()))
        return m_otherPorts[static_cast<std::size_t>(selected - trovik::kComPortCount)].port;
    return trovik::ComPortName(std::max(selected, 0));
}

void CConfigDlg::OnDropDownComPort() { RefreshPortList(); }

// Pair by pair: the shown profile's control, then its partner's; nothing is
// read or written.
void CConfigDlg::ShowProfile(int shown) {
    m_settings.shownProfile = shown;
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
    const trovik::PortChoice port = trovik::ChosenPort(m_settings);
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
    const std::string backupPath = trovik::NewTimestampedPath(m_files, ".", trovik::kBackupPrefix, trovik::LocalTimestamp());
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
    std::optional<trovik::BackupOutcome> backup;
    RunOnChip(FirstLine(port.name, ports.EstimateProgramming(port.name, words, true), true), [&](CProgressSink& sink) {
        ProgressObserver observer(sink, "Programming");
        trovik::SystemSleeper realSleeper;
        trovik::Sleeper& sleeper = ports.SleeperFor(port.name, realSleeper);
        trovik::RunPowerGuard power(&sleeper == &realSleeper);
        outcome = trovik::RunProgramming(words, port.name, ports.Ports(), sleeper, observer);
        // What the chip held exists nowhere else now: saved as part of the
        // work, which the end of the program or of the session waits for.
        if (outcome.ChangedTheChip()) backup = trovik::SaveChipBackup(m_files, backupPath, outcome.before);
    }, [&](const std::string& failure) {
        outcome.status = ProgrammingStatus::PortError;
        outcome.message = failure;
    });

    std::string message = outcome.message;
    if (outcome.status == ProgrammingStatus::Programmed)
        for (const std::string& note : notes) message += "\n\n" + note;
    if (backup) {
        message += "\n\n" + backup->message;
        if (backup->kind == trovik::BackupOutcome::Kind::Saved)
            message += " It is in " + CurrentFolder() + "; trovik-cli program --image puts it back.";
    }
    AfxMessageBox(message);
    if (m_bCloseWhenDone) EndDialog(IDCANCEL);
}

void CConfigDlg::OnReadPic() {
    // The boxes are not read: reading the chip needs only the port.
    const std::string port = SelectedPort();
    trovik::PortEnvironment& ports = Ports();
    trovik::ChipReadOutcome outcome;
    RunOnChip(FirstLine(port, ports.EstimateReading(port), false), [&](CProgressSink& sink) {
        ProgressObserver observer(sink, "Reading");
        trovik::SystemSleeper realSleeper;
        trovik::Sleeper& sleeper = ports.SleeperFor(port, realSleeper);
        trovik::RunPowerGuard power(&sleeper == &realSleeper);
        outcome = trovik::ReadChip(port, ports.Ports(), sleeper, observer);
    }, [&](const std::string& failure) {
        outcome.end = trovik::SessionEnd::PortError;
        outcome.message = failure;
    });

    const trovik::ChipPresence presence = trovik::JudgePresence(outcome.contents);
    if (outcome.end != trovik::SessionEnd::Completed) {
        AfxMessageBox(outcome.message + " The window shows what it showed before.");
    } else if (presence != trovik::ChipPresence::Answers) {
        AfxMessageBox(trovik::NoChipMessage(presence, port) + " The window shows what it showed before.");
    } else {
        // The image is kept, as trovik-cli read keeps it, beside the template.
        const trovik::HexImage image = trovik::ImageFromWords(outcome.contents.words, outcome.contents.configurationWord);
        const std::string path =
            trovik::NewTimestampedPath(m_files, ".", trovik::kReadBackPrefix, trovik::LocalTimestamp());
        const trovik::FileAccess::WriteResult written = m_files.ReplaceFile(path, image.View());
        const trovik::DecodedSettings decoded = trovik::DecodeSettingsBlock(image);
        ShowSettings(decoded.settings, false);
        std::string message = "Read " + std::to_string(trovik::kProgramWordCount) +
                              " words and the configuration word " +
                              trovik::HexWord(outcome.contents.configurationWord) + " (device ID " +
                              trovik::HexWord(outcome.contents.deviceId) + ") from " + port +
                              "; the window shows the settings they hold. Nothing was written to the chip.\n\n";
        message += written.failure ? "The image could not be saved as " + path + ": " + *written.failure + "."
                                   : "The image is saved as " + path + " in " + CurrentFolder() + "." +
                                         (written.note.empty() ? "" : " " + written.note);
        message += NotesText(decoded.notes);
        AfxMessageBox(message);
    }
    if (m_bCloseWhenDone) EndDialog(IDCANCEL);
}

void CConfigDlg::OnOpen() {
    CFileDialog dialog(TRUE, "toml", {},
                       "Settings and images (*.toml;*.HEX;*.hex)|*.toml;*.HEX;*.hex|Settings files (*.toml)|*.toml|"
                       "Images (*.HEX;*.hex)|*.HEX;*.hex|All files (*)|*||",
                       this);
    if (dialog.DoModal() != IDOK) return;
    const std::string path = dialog.GetPathName();
    // The command line's reading, and its messages, word for word.
    const trovik::SettingsOrImageRead read = trovik::ReadSettingsOrImage(m_files, path);
    if (read.failure != trovik::SettingsOrImageRead::Failure::None) {
        AfxMessageBox(read.error);
        return;
    }
    if (!read.image) {
        ShowSettings(read.settings, true);
        return;
    }
    // A value the window would refuse is refused here too, before anything
    // changes.
    trovik::TrackerSettings checked;
    if (const auto failure = trovik::FillSettings(trovik::SettingsForm(read.settings), checked)) {
        AfxMessageBox(path + " holds a value the window refuses: " + trovik::QualifiedKey(*failure->field) + ": " +
                      failure->message);
        return;
    }
    ShowSettings(read.settings, false);
    if (const std::string notes = NotesText(read.notes); !notes.empty())
        AfxMessageBox("The window shows the settings " + path + " holds." + notes);
}

void CConfigDlg::OnSaveSettings() {
    if (!UpdateData(TRUE)) return;
    CFileDialog dialog(FALSE, "toml", "trovik.toml", "Settings files (*.toml)|*.toml|All files (*)|*||", this);
    if (dialog.DoModal() != IDOK) return;
    const std::string path = dialog.GetPathName();
    const trovik::FileAccess::WriteResult written = m_files.ReplaceFile(path, trovik::WriteSettingsFile(m_settings, true));
    if (written.failure) {
        AfxMessageBox("The settings could not be saved as " + path + ": " + *written.failure + "." +
                      (written.earlierIntact ? " Any earlier " + path + " is unchanged." : ""));
        return;
    }
    AfxMessageBox("Settings saved as " + path + "." + (written.note.empty() ? "" : " " + written.note));
}

void CConfigDlg::ShowSettings(trovik::TrackerSettings settings, bool withWindowSettings) {
    if (!withWindowSettings) {
        // The port chosen and the configuration shown stay as they are.
        settings.shownProfile = m_settings.shownProfile;
        const int selected = m_comPort.GetCurSel();
        settings.comPortIndex = selected >= 0 && selected < trovik::kComPortCount ? selected : m_settings.comPortIndex;
        settings.port = selected >= trovik::kComPortCount ? SelectedPort() : std::string();
    }
    m_settings = settings;
    UpdateData(FALSE);
    ShowProfile(m_settings.shownProfile);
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
        UseMachineKnowledge(*m_ownPorts);
        m_pPorts = m_ownPorts.get();
    }
    return *m_pPorts;
}
