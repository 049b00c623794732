#include "ui/config_dlg.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>

#include "actions/export_job.h"
#include "actions/port_session.h"
#include "actions/program_job.h"
#include "actions/read_job.h"
#include "files/saved_file.h"
#include "framework/afxprogress.h"
#include "image/settings_decode.h"
#include "settings_file/settings_file.h"
#include "ui/about_dlg.h"

using trovik::FieldKind;
using trovik::JobOutcome;

namespace {

// Tells the progress box how far a job with the chip has come, and passes
// the box's stop requests on.
class ProgressObserver : public trovik::JobObserver {
public:
    // `why`, when not empty, follows each line: why the run is slow.
    ProgressObserver(CProgressSink& sink, std::string doing, std::string why)
        : m_sink(sink), m_doing(std::move(doing)), m_why(std::move(why)) {}

    void OnProgress(const trovik::JobProgress& progress) override {
        m_sink.SetProgress(static_cast<int>(progress.done),
                           ProgressText(m_doing, progress) + (m_why.empty() ? "" : "\n" + m_why));
    }

    bool StopRequested() override { return m_sink.StopRequested(); }

private:
    CProgressSink& m_sink;
    std::string m_doing;
    std::string m_why;
};

// On a port that waits before each bit it reads, why the run is slow and
// how to find a shorter wait that is still safe; empty for any other port.
std::string WhySlow(const std::string& port, const trovik::RunEstimate& estimate) {
    if (estimate.timing.settle.count() == 0) return {};
    return "This port is slow: " + trovik::DescribeTiming(estimate.timing) + ". 'trovik-cli probe --port " + port +
           "' measures the wait this adapter needs.";
}

// The progress box's first line: what happens first, and how long the
// whole run will take when that is more than a minute.
std::string FirstLine(const std::string& port, const trovik::RunEstimate& estimate, bool upTo) {
    std::string line = "Entering program mode on " + port + "...";
    if (estimate.duration > trovik::kLongRun)
        line += std::string(" The run takes ") + (upTo ? "up to " : "") + "about " +
                trovik::MinutesSeconds(estimate.duration) + " (m:ss) on this port.";
    if (const std::string why = WhySlow(port, estimate); !why.empty()) line += "\n" + why;
    return line;
}

// What an image holds that its decoded settings do not carry back exactly,
// as the end of a message.
// The path from the start folder on; as it is when there is none.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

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
    : CDialog(IDD, pParent),
      m_hIcon(AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr),
      m_templatePath(FullPath(trovik::kTemplateFileName)) {}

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
            DDX_Text(pDX, trovik::ControlOf(field), text);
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
            DDX_Check(pDX, trovik::ControlOf(field), value);
            trovik::SetFieldIndex(m_settings, field, value);
            break;
        }
        case FieldKind::Index: {
            if (field.id == trovik::FieldId::ComPortIndex) {
                ExchangePort(pDX);
                break;
            }
            int value = trovik::FieldNumber(m_settings, field);
            if (field.id == trovik::FieldId::ShownProfile) DDX_Radio(pDX, trovik::ControlOf(field), value);
            else DDX_CBIndex(pDX, trovik::ControlOf(field), value);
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
        GetDlgItem(trovik::ControlOf(field))->SetObjectName(trovik::QualifiedKey(field));
    // Screen readers say after a box's name what it takes.
    for (const trovik::SettingsField& field : trovik::kSettingsFields)
        if (const std::string unitAndRange = trovik::FieldUnitAndRange(field); !unitAndRange.empty())
            GetDlgItem(trovik::ControlOf(field))->SetAccessibleDescription(unitAndRange);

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
        GetDlgItem(trovik::ControlOf(field))->ShowWindow(SW_SHOW);
        GetDlgItem(trovik::ControlOf(trovik::FindField(field.id, 1 - shown)))->ShowWindow(SW_HIDE);
    }
}

void CConfigDlg::OnOK() { OnProgramPic(); }

void CConfigDlg::OnCreateHexFile() {
    if (!UpdateData(TRUE)) return;
    // Unlike a silent failure, every outcome gets its message: the saved
    // file, or what kept the template from being read or the file from
    // being written.
    const trovik::ExportReport result = trovik::ExportHexFile(m_files, m_settings, m_templatePath);
    std::string message = result.message;
    if (result.templateProblem) message += MissingTemplateAdvice();
    if (result.outcome == trovik::JobOutcome::Done) message += TemplateUsedNote();
    for (const std::string& note : result.notes) message += "\n\n" + note;
    AfxMessageBox(message);
}

void CConfigDlg::OnProgramPic() {
    if (!UpdateData(TRUE)) return;
    // What the chip holds now is kept beside the template before anything
    // is written over it.
    trovik::JobPlace place{m_files, Ports()};
    trovik::ProgramRequest request;
    request.image.settings = m_settings;
    request.image.templatePath = m_templatePath;
    trovik::ProgramJob job(place, request);
    if (!job.Check()) {
        const trovik::ProgramReport& refused = job.Report();
        if (refused.refusal == trovik::ProgramReport::Refusal::BackupPlace)
            AfxMessageBox("Before programming, Trovik saves what the chip holds as " + refused.backupPath + " in " +
                          CurrentFolder() + ", but it cannot: " + refused.problem +
                          ". Start Trovik in a folder you can write, with the template. Nothing was programmed.");
        else if (refused.refusal == trovik::ProgramReport::Refusal::Image)
            AfxMessageBox(refused.problem + MissingTemplateAdvice());
        else
            AfxMessageBox(refused.problem);
        return;
    }

    // The run works on a thread of its own, while the progress box keeps
    // the window painted and offers to stop it. The backup of what the
    // chip held is saved as part of the work, which the end of the program
    // or of the session waits for.
    const trovik::RunEstimate estimate = job.Estimate();
    RunOnChip(FirstLine(job.Report().port, estimate, true), [&](CProgressSink& sink) {
        ProgressObserver observer(sink, "Programming", WhySlow(job.Report().port, estimate));
        job.Run(observer);
    });

    const trovik::ProgramReport& report = job.Report();
    std::string message = report.problem;
    if (report.run.status == trovik::ProgrammingStatus::NotKept)
        message += " Start Trovik in a folder you can write, with the template.";
    if (report.outcome == trovik::JobOutcome::Done) message += TemplateUsedNote();
    for (const std::string& note : report.notes) message += "\n\n" + note;
    for (const std::string& note : report.portNotes) message += "\n\n" + note;
    if (report.backup && report.backup->kind != trovik::BackupOutcome::Kind::Failed) {
        message += "\n\n" + report.backup->message;
        if (report.backup->kind == trovik::BackupOutcome::Kind::Saved)
            message += " It is in " + CurrentFolder() + "; " + report.restoreAdvice;
    }
    AfxMessageBox(message);
    if (m_bCloseWhenDone) EndDialog(IDCANCEL);
}

void CConfigDlg::OnReadPic() {
    // The boxes are not read: reading the chip needs only the port.
    trovik::JobPlace place{m_files, Ports()};
    trovik::ReadRequest request;
    request.port.name = SelectedPort();
    // Without a template, the tracker's own firmware may serve as one:
    // then it is read twice, and taken only when both reads agree.
    const bool mayServeAsTemplate =
        m_templateOrigin == TemplateOrigin::StartFolder && !m_files.Exists(m_templatePath);
    request.confirm = mayServeAsTemplate;
    trovik::ReadJob job(place, request);
    const trovik::RunEstimate estimate = job.Estimate();
    RunOnChip(FirstLine(request.port.name, estimate, false), [&](CProgressSink& sink) {
        ProgressObserver observer(sink, "Reading", WhySlow(request.port.name, estimate));
        job.Run(observer);
    });

    const trovik::ReadReport& report = job.Report();
    // Where the image read went, or why it could not be kept.
    const std::string kept = report.written.failure ? report.problem
                                                    : "The image is saved as " + report.path + " in " +
                                                          CurrentFolder() + "." + trovik::WriteNote(report.written);
    if (!report.image || report.doubtful) {
        AfxMessageBox(report.problem + " The window shows what it showed before.");
    } else if (report.blank) {
        // Nothing to show: the settings of an erased chip are all out of range.
        AfxMessageBox(std::string(trovik::kBlankChip) +
                      "\n\nThe window shows what it showed before. Nothing was written to the chip. " + kept);
    } else {
        // The image is kept, as trovik-cli read keeps it, in the start folder.
        const trovik::DecodedSettings decoded = trovik::DecodeSettingsBlock(*report.image);
        ShowSettings(decoded.settings, false);
        std::string message = report.summary +
                              "; the window shows the settings they hold. Nothing was written to the chip.\n\n" + kept;
        if (mayServeAsTemplate && !report.written.failure) {
            if (report.confirmed) {
                UseTemplate(report.path, true);
                message += "\n\nThere is no " + std::string(trovik::kTemplateFileName) +
                           " in the start folder, so Create Hex File and Program PIC now use this image, the "
                           "tracker's own firmware, as their template until Trovik ends.";
            } else {
                message += "\n\nThe chip's second read did not agree with the first, so the image does not serve "
                           "as the template. Read PIC again, or check the adapter and the cable.";
            }
        }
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
    const std::string notes = NotesText(read.notes);
    std::error_code error;
    if (std::filesystem::equivalent(path, m_templatePath, error)) {
        if (!notes.empty()) AfxMessageBox("The window shows the settings " + path + " holds." + notes);
        return;
    }
    // An image holds a tracker's firmware: it may serve as the template.
    const std::string question = "The window shows the settings " + path +
                                 " holds.\n\nUse this image as the template of Create Hex File and Program PIC "
                                 "until Trovik ends? The template now is " +
                                 m_templatePath + ".";
    if (AfxMessageBox(question + notes, MB_YESNO | MB_ICONQUESTION) == IDYES) UseTemplate(path, false);
}

std::string CConfigDlg::TemplateDescription() const {
    switch (m_templateOrigin) {
        case TemplateOrigin::StartFolder: break;
        case TemplateOrigin::Opened: return m_templatePath + ", chosen with Open...";
        case TemplateOrigin::ReadFromChip: return m_templatePath + ", the tracker's own firmware as Read PIC kept it";
    }
    return {};
}

void CConfigDlg::UseTemplate(const std::string& path, bool readFromChip) {
    m_templatePath = FullPath(path);
    m_templateOrigin = readFromChip ? TemplateOrigin::ReadFromChip : TemplateOrigin::Opened;
}

std::string CConfigDlg::MissingTemplateAdvice() const {
    if (m_templateOrigin != TemplateOrigin::StartFolder) return {};
    return "\n\nTrovik takes its template, the tracker's firmware image, from " +
           std::string(trovik::kTemplateFileName) + " in the folder it was started in, " + CurrentFolder() +
           ". Put the firmware there as " + trovik::kTemplateFileName +
           ", choose an image with Open... (Ctrl+O) to use as the template, or read the tracker with Read PIC "
           "(Ctrl+R) to use its own firmware.";
}

std::string CConfigDlg::TemplateUsedNote() const {
    switch (m_templateOrigin) {
        case TemplateOrigin::StartFolder: break;
        case TemplateOrigin::Opened: return "\n\nThe template was " + m_templatePath + ".";
        case TemplateOrigin::ReadFromChip:
            return "\n\nThe template was the tracker's own firmware, read from the chip into " + m_templatePath + ".";
    }
    return {};
}

void CConfigDlg::OnSaveSettings() {
    if (!UpdateData(TRUE)) return;
    CFileDialog dialog(FALSE, "toml", "trovik.toml", "Settings files (*.toml)|*.toml|All files (*)|*||", this);
    if (dialog.DoModal() != IDOK) return;
    const std::string path = dialog.GetPathName();
    const trovik::FileAccess::WriteResult written = m_files.ReplaceFile(path, trovik::WriteSettingsFile(m_settings, true));
    if (written.failure) {
        AfxMessageBox(trovik::NotSavedSentence("The settings", path, written));
        return;
    }
    AfxMessageBox(trovik::SavedSentence("Settings", path, written));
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

void CConfigDlg::RunOnChip(const std::string& firstLine, const std::function<void(CProgressSink&)>& work) {
    m_bWorking = true;
    AfxRunWithProgress(AfxGetAppName(), firstLine, static_cast<int>(trovik::kProgramWordCount), work, this);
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
        m_ownPorts = std::make_unique<trovik::MachinePorts>(m_files);
        m_pPorts = &m_ownPorts->Environment();
    }
    return *m_pPorts;
}
