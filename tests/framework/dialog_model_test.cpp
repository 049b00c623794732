// The dialog model, on a toolkit that records instead of drawing: data
// exchange, the focus after a failed check, lists and their tips, commands
// and menus, the progress box's work, and the program's end.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "framework/afxprogress.h"
#include "framework/dialog_model.h"
#include "recording_toolkit.h"
#include "resources/resource.h"
#include "resources/setting_controls.h"

namespace {

using afx::testing::Current;

// The main window's template with a few of its controls exchanged, and a
// check that refuses an SSID above 15.
class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(IDD_TROVIK_DIALOG) {}

    std::string callsign = "MYCALL";
    std::string ssid = "0";
    int shown = 0;
    int altIcons = 0;
    int message = 1;
    CComboBox ports;
    std::vector<UINT> commands;

    afx::DialogModel& Model() const { return *afx::DialogModel::OfWindow(m_hWnd); }
    afx::Control& Control(int id) const { return *Model().Find(id); }
    afx::testing::FakeWindow& Fake(int id) const { return Current().Of(Control(id).handle); }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_COM_PORT, ports);
        DDX_Text(pDX, IDC_CALLSIGN1, callsign);
        DDV_MaxChars(pDX, 6);
        DDX_Text(pDX, IDC_SSID2, ssid);
        if (pDX->m_bSaveAndValidate && std::stoi(ssid) > 15) {
            AfxMessageBox("Please enter an integer between 0 and 15.");
            pDX->Fail();
        }
        DDX_Radio(pDX, IDC_CONFIGURATION1, shown);
        DDX_Check(pDX, IDC_ALT_ICON_TABLE1, altIcons);
        DDX_CBIndex(pDX, IDC_MESSAGE_BITS1, message);
    }
    afx_msg void OnSysCommand(UINT nID, LPARAM) { commands.push_back(nID); }
    afx_msg void OnCreateHexFile() { commands.push_back(IDC_CREATE_HEX_FILE); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IDC_CREATE_HEX_FILE, &TestDialog::OnCreateHexFile)
END_MESSAGE_MAP()

// An application whose Help command is the built-in help.
class TestApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

class DialogModel : public ::testing::Test {
protected:
    void SetUp() override {
        afx::testing::Reset();
        ASSERT_TRUE(dialog.Create());
        app.m_pMainWnd = &dialog;
    }
    void TearDown() override { app.m_pMainWnd = nullptr; }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const afx::MessageBoxRequest& box : Current().messages) texts.push_back(box.text);
        return texts;
    }

    TestApp app;
    TestDialog dialog;
};

TEST_F(DialogModel, OpensWithTheTemplateFilledInAndTheFocusOnTheFirstTabStop) {
    EXPECT_EQ(dialog.Fake(IDC_CALLSIGN1).text, "MYCALL");
    EXPECT_EQ(dialog.Fake(IDC_CALLSIGN1).limit, 6);
    EXPECT_EQ(dialog.Fake(IDC_CONFIGURATION1).state, 1);
    EXPECT_EQ(dialog.Fake(IDC_CONFIGURATION2).state, 0);
    EXPECT_EQ(dialog.Fake(IDC_MESSAGE_BITS1).entries.size(), trovik::kMessageListEntries.size());
    EXPECT_EQ(dialog.Fake(IDC_MESSAGE_BITS1).state, 1);
    EXPECT_EQ(dialog.Fake(IDC_COM_PORT).entries.front(), "COM1");
    EXPECT_EQ(Current().focus, dialog.Control(IDC_ICON_CODE1).handle);
    EXPECT_TRUE(dialog.Fake(IDC_ICON_CODE1).selectedAll);
    EXPECT_TRUE(dialog.Fake(IDC_CALLSIGN1).shown);
    EXPECT_FALSE(dialog.Fake(IDC_CALLSIGN2).shown);
    EXPECT_EQ(dialog.GetDlgItem(IDC_COM_PORT), &dialog.ports);
}

TEST_F(DialogModel, ExchangesSingleByteTextChecksRadiosAndLists) {
    dialog.Fake(IDC_CALLSIGN1).text = "caf\xC3\xA9 \xE2\x82\xAC";  // é has a Latin-1 code, € none
    dialog.Fake(IDC_CONFIGURATION1).state = 0;
    dialog.Fake(IDC_CONFIGURATION2).state = 1;
    dialog.Fake(IDC_ALT_ICON_TABLE1).state = 1;
    dialog.Fake(IDC_MESSAGE_BITS1).state = 3;
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.callsign, "caf\xE9 \x1A");  // the substitute the settings' checks refuse
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.altIcons, 1);
    EXPECT_EQ(dialog.message, 3);

    dialog.callsign = "\xC9T\xC9";
    dialog.shown = -1;  // no button of the group
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(dialog.Fake(IDC_CALLSIGN1).text, "\xC3\x89T\xC3\x89");
    EXPECT_EQ(dialog.Fake(IDC_CONFIGURATION1).state, 0);
    EXPECT_EQ(dialog.Fake(IDC_CONFIGURATION2).state, 0);
}

// A control of another kind, or none, fails the exchange with a message.
class MismatchedDialog : public TestDialog {
public:
    int which = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        std::string text;
        int index = 0;
        if (which == 0) DDX_Text(pDX, IDC_COM_PORT, text);
        if (which == 1) DDX_CBIndex(pDX, IDC_CALLSIGN1, index);
        if (which == 2) DDX_Check(pDX, 4242, index);
    }
};

TEST_F(DialogModel, AControlOfAnotherKindOrNoneFailsTheExchange) {
    MismatchedDialog mismatched;
    ASSERT_TRUE(mismatched.Create());
    const char* expected[] = {"Control 1041 cannot exchange this kind of data.",
                              "Control 1001 cannot exchange this kind of data.",
                              "The window has no control 4242 to exchange data with."};
    for (int which = 0; which < 3; ++which) {
        Current().messages.clear();
        mismatched.which = which;
        EXPECT_FALSE(mismatched.UpdateData(TRUE));
        EXPECT_EQ(Messages(), std::vector<std::string>{expected[which]});
    }
}

TEST_F(DialogModel, AFailedCheckFocusesItsControlNowOrWhenItIsShown) {
    afx::Control& ssid2 = dialog.Control(IDC_SSID2);
    dialog.Fake(IDC_SSID2).text = "16";
    Current().focus = dialog.Control(IDC_CREATE_HEX_FILE).handle;
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter an integer between 0 and 15."});
    // Hidden: the focus stays where it was until the box is shown; a radio
    // button clicked on the way keeps the wait.
    EXPECT_EQ(Current().focus, dialog.Control(IDC_CREATE_HEX_FILE).handle);
    dialog.Model().FocusEntered(dialog.Control(IDC_CONFIGURATION2));
    dialog.GetDlgItem(IDC_SSID2)->ShowWindow(SW_SHOW);
    EXPECT_EQ(Current().focus, ssid2.handle);
    EXPECT_TRUE(dialog.Fake(IDC_SSID2).selectedAll);

    // Moving into another box drops the wait; so does a good exchange.
    for (const bool byTheUser : {true, false}) {
        dialog.GetDlgItem(IDC_SSID2)->ShowWindow(SW_HIDE);
        dialog.Fake(IDC_SSID2).text = "16";
        EXPECT_FALSE(dialog.UpdateData(TRUE));
        Current().focus = nullptr;
        if (byTheUser) {
            dialog.Model().FocusEntered(dialog.Control(IDC_CALLSIGN1));
        } else {
            dialog.Fake(IDC_SSID2).text = "15";
            EXPECT_TRUE(dialog.UpdateData(TRUE));
        }
        dialog.GetDlgItem(IDC_SSID2)->ShowWindow(SW_SHOW);
        EXPECT_EQ(Current().focus, nullptr) << byTheUser;
    }
}

TEST_F(DialogModel, ListEntriesAndTheTipOfTheSelectedOne) {
    CComboBox& ports = dialog.ports;
    ASSERT_EQ(ports.GetCount(), 8);
    EXPECT_EQ(ports.InsertString(-1, "ttyUSB0"), 8);
    EXPECT_EQ(ports.InsertString(1, "COM1a"), 1);
    EXPECT_EQ(ports.InsertString(11, "too far"), CB_ERR);
    EXPECT_EQ(ports.GetLBText(9), "ttyUSB0");
    EXPECT_EQ(dialog.Fake(IDC_COM_PORT).entries, (std::vector<std::string>{"COM1", "COM1a", "COM2", "COM3", "COM4",
                                                                          "COM5", "COM6", "COM7", "COM8", "ttyUSB0"}));
    EXPECT_TRUE(ports.SetItemToolTip(9, "Opens /dev/ttyUSB0"));
    EXPECT_FALSE(ports.SetItemToolTip(10, "none such"));
    EXPECT_EQ(dialog.Fake(IDC_COM_PORT).entryTips[9], "Opens /dev/ttyUSB0");

    // The list's own tip is its selected entry's, whoever selects it.
    EXPECT_EQ(ports.SetCurSel(9), 9);
    EXPECT_EQ(dialog.Fake(IDC_COM_PORT).tip, "Opens /dev/ttyUSB0");
    dialog.Fake(IDC_COM_PORT).state = 0;
    dialog.Model().SelectionChanged(dialog.Control(IDC_COM_PORT));
    EXPECT_EQ(dialog.Fake(IDC_COM_PORT).tip, "");
    dialog.Fake(IDC_COM_PORT).state = 8;  // the toolkit's selection moves with the entries
    EXPECT_EQ(ports.DeleteString(1), 9);
    dialog.Fake(IDC_COM_PORT).state = 8;
    dialog.Model().SelectionChanged(dialog.Control(IDC_COM_PORT));
    EXPECT_EQ(dialog.Fake(IDC_COM_PORT).tip, "Opens /dev/ttyUSB0");
    EXPECT_EQ(ports.SetCurSel(9), CB_ERR);
}

TEST_F(DialogModel, KeysAndMenuItemsRunTheirCommands) {
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_READPIC, "&Read PIC\tCtrl+R");
    EXPECT_EQ(Current().Of(dialog.m_hWnd).menu.size(), 2u);

    afx::DialogModel& model = dialog.Model();
    model.Accelerator(IDM_READPIC);          // a key for a menu item: the item
    model.Command(IDC_CREATE_HEX_FILE);      // a button
    EXPECT_TRUE(model.SysCommand(IDM_READPIC | 2, 0));  // the low bits are the system's
    EXPECT_FALSE(model.SysCommand(SC_CLOSE, 0));        // not the program's: the system's
    EXPECT_EQ(dialog.commands, (std::vector<UINT>{IDM_READPIC, IDC_CREATE_HEX_FILE, IDM_READPIC | 2}));

    model.Accelerator(ID_HELP);  // F1: the application's Help
    ASSERT_EQ(Current().helpShown.size(), 1u);
    EXPECT_EQ(Current().helpShown[0], "trovik Help: There is no help for trovik.");
}

TEST_F(DialogModel, ControlsAreNamedByTheirLabelsAndTheShownOnesLabelled) {
    const afx::testing::FakeWindow& callsign1 = dialog.Fake(IDC_CALLSIGN1);
    const afx::testing::FakeWindow& callsign2 = dialog.Fake(IDC_CALLSIGN2);
    EXPECT_EQ(callsign1.accessibleName, "Callsign");
    EXPECT_EQ(callsign2.accessibleName, "Callsign");
    EXPECT_EQ(dialog.Fake(IDC_COM_PORT).accessibleName, "Com Port");
    EXPECT_EQ(dialog.Fake(IDC_MESSAGE_BITS1).accessibleName, "Message Bits:");
    EXPECT_EQ(dialog.Fake(IDC_QUIET_TIME1).accessibleName, "Quiet Time: (Secs)");
    ASSERT_NE(callsign1.labelledBy, nullptr);
    EXPECT_EQ(callsign2.labelledBy, nullptr);  // hidden
    dialog.GetDlgItem(IDC_CALLSIGN2)->ShowWindow(SW_SHOW);
    EXPECT_EQ(callsign2.labelledBy, callsign1.labelledBy);
}

// Each control is announced with the group box around it, both profiles'
// alike; what lies outside every box has none.
TEST_F(DialogModel, ControlsAreGroupedByTheBoxAroundThem) {
    auto box = [&](std::string_view caption) -> AfxWindowHandle {
        for (const afx::Control& control : dialog.Model().Controls())
            if (control.Kind() == trovik::resources::ControlKind::GroupBox && control.source->text == caption)
                return control.handle;
        return nullptr;
    };
    const struct {
        int id;
        std::string_view group;
    } rows[] = {
        {IDC_CALLSIGN1, "Identification"},        {IDC_ALT_ICON_TABLE2, "Identification"},
        {IDC_QUIET_TIME1, "Timing Parameters"},   {IDC_MANUAL_INTERVAL2, "Timing Parameters"},
        {IDC_MESSAGE_BITS1, "Beacon and Message"}, {IDC_BEACON_EVERY2, "Beacon and Message"},
        {IDC_AUTO_TXDELAY, ""},                   {IDC_CONFIGURATION1, ""},
        {IDC_COM_PORT, ""},                       {IDOK, ""},
    };
    for (const auto& row : rows) {
        const AfxWindowHandle expected = row.group.empty() ? nullptr : box(row.group);
        EXPECT_TRUE(row.group.empty() || expected != nullptr) << row.group;
        EXPECT_EQ(dialog.Fake(row.id).group, expected) << row.id;
    }
}

TEST_F(DialogModel, AModalDialogRunsUntilItEndsAndTheCloseBoxIsCancel) {
    TestDialog modal;
    Current().whenModal = [] {
        afx::PostTask([] { afx::DialogModel::OfWindow(afx::ActiveWindow())->CloseRequested(); });
    };
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_EQ(modal.m_hWnd, nullptr);
    EXPECT_EQ(modal.ports.m_hWnd, nullptr);

    Current().whenModal = [] {
        afx::PostTask([] { afx::DialogModel::OfWindow(afx::ActiveWindow())->Command(IDOK); });
    };
    EXPECT_EQ(modal.DoModal(), IDOK);
}

TEST_F(DialogModel, BoxesStandOverTheWindowInFrontAndFileDialogsStartHere) {
    Current().active = dialog.m_hWnd;
    AfxMessageBox("Hex file saved as OUTPUT.HEX.");
    ASSERT_EQ(Current().messages.size(), 1u);
    EXPECT_EQ(Current().messages[0].owner, dialog.m_hWnd);
    EXPECT_EQ(Current().messages[0].title, "trovik");

    Current().fileAnswers = {std::string("mine"), std::string("settings.v2"), std::string("OUTPUT.HEX"), std::nullopt};
    const struct {
        BOOL open;
        INT_PTR result;
        const char* path;
    } rows[] = {
        {FALSE, IDOK, "mine.toml"},    // a name saved without its extension gets the default one
        {FALSE, IDOK, "settings.v2"},  // one with an extension keeps it
        {TRUE, IDOK, "OUTPUT.HEX"},
        {TRUE, IDCANCEL, ""},
    };
    for (const auto& row : rows) {
        CFileDialog files(row.open, "toml", "trovik.toml", "Settings (*.toml)|*.toml|Images (*.HEX;*.hex)|*.HEX;*.hex||",
                          &dialog);
        EXPECT_EQ(files.DoModal(), row.result);
        EXPECT_EQ(files.GetPathName(), row.path);
    }
    const afx::FileRequest& asked = Current().fileRequests.front();
    EXPECT_FALSE(asked.open);
    EXPECT_EQ(asked.fileName, "trovik.toml");
    EXPECT_FALSE(asked.folder.empty());
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[1].name, "Images (*.HEX;*.hex)");
    EXPECT_EQ(asked.filters[1].patterns, (std::vector<std::string>{"*.HEX", "*.hex"}));
}

// A long message keeps a box's worth of its start in the box and puts the
// rest in the details below it, cut between paragraphs or sentences and
// never inside a character.
TEST_F(DialogModel, ALongMessageKeepsItsSummaryAndGivesTheRestAsDetails) {
    std::string notes;
    for (int i = 0; i < 24; ++i) notes += "\n\nThe window cannot show the word at address " + std::to_string(i) + ".";
    const std::string sentence = "Word " + std::string(60, 'x') + " cannot be shown. ";
    std::string sentences;
    for (int i = 0; i < 30; ++i) sentences += sentence;
    const std::string unbroken(3000, 'y');
    std::string accented;
    for (int i = 0; i < 1000; ++i) accented += "\xe2\x82\xac";  // €
    const struct {
        std::string text;
        std::string summary;  // its start, or all of it
        bool details;
    } rows[] = {
        {"Hex file saved as OUTPUT.HEX.", "Hex file saved as OUTPUT.HEX.", false},
        {"The chip was read.\n\nNothing was written." + notes, "The chip was read.\n\nNothing was written.", true},
        {sentences, sentence, true},
        {unbroken, std::string(980, 'y'), true},
        {accented, "\xe2\x82\xac", true},
    };
    for (const auto& row : rows) {
        const afx::MessageParts parts = afx::SplitLongMessage(row.text);
        EXPECT_EQ(parts.summary.rfind(row.summary, 0), 0u) << row.text.substr(0, 40);
        EXPECT_EQ(parts.details.empty(), !row.details) << row.text.substr(0, 40);
        EXPECT_LE(parts.summary.size(), 1000u);
        // Nothing lost: the summary, then what followed the cut.
        EXPECT_NE(row.text.find(parts.details, parts.summary.size()), std::string::npos);
        EXPECT_LE(row.text.size() - parts.details.size() - parts.summary.size(), 2u);
        // Whole characters on both sides.
        if (!parts.details.empty()) {
            EXPECT_NE(static_cast<unsigned char>(parts.details[0]) & 0xC0u, 0x80u);
        }
    }

    Current().answersYes = {true, false};
    EXPECT_EQ(AfxMessageBox("The chip was read." + notes), IDOK);
    EXPECT_EQ(Current().messages.back().text.rfind("The chip was read.\n\nThe window cannot show", 0), 0u);
    EXPECT_EQ(Current().messages.back().details.rfind("The window cannot show", 0), 0u);
    EXPECT_EQ(AfxMessageBox("Use it as the template?", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_TRUE(Current().messages.back().yesNo);
    EXPECT_EQ(AfxMessageBox("Use it as the template?", MB_YESNO | MB_ICONQUESTION), IDNO);
}

// ---------------------------------------------------------------------------
// Work beside the progress box

TEST_F(DialogModel, WorkRunsBesideTheBoxWhichShowsItsLatestProgress) {
    const std::thread::id windows = std::this_thread::get_id();
    std::thread::id worker;
    AfxRunWithProgress("trovik", "Entering program mode on COM1...", 1024, [&](CProgressSink& sink) {
        worker = std::this_thread::get_id();
        EXPECT_FALSE(Current().Of(dialog.m_hWnd).enabled);  // the window behind takes no input
        for (int word = 1; word <= 1024; ++word) sink.SetProgress(word, "word " + std::to_string(word));
    }, &dialog);
    EXPECT_NE(worker, windows);
    ASSERT_EQ(Current().progress.size(), 1u);
    const afx::testing::ProgressRecord& box = Current().progress[0];
    EXPECT_FALSE(box.open);
    EXPECT_TRUE(Current().Of(dialog.m_hWnd).enabled);
    // A fast worker posts a task at a time, not one for each word.
    EXPECT_LT(Current().tasksPosted, 200u);
    Current().RunTasks();  // tasks that come after the box went find it gone
    EXPECT_EQ(box.lines.front(), "Entering program mode on COM1...");
    EXPECT_FALSE(AfxStopRunningWork());
}

// A screen reader speaks each change of the line (the bar's name): over a
// run of 14 s, a word every 14 ms, the line changes about once a second
// and the bar a few times, not once a word; the line still follows the run.
TEST_F(DialogModel, TheBoxChangesAFewTimesASecondAndItsLineAboutOnce) {
    AfxRunWithProgress("trovik", "Entering program mode on COM1...", 1024, [&](CProgressSink& sink) {
        for (int word = 1; word <= 1024; ++word) {
            // The clock moves on the windows' thread, as their clock does.
            std::promise<void> moved;
            afx::PostTask([&] {
                Current().clockMs += 14;
                moved.set_value();
            });
            moved.get_future().wait();
            sink.SetProgress(word, "word " + std::to_string(word));
        }
    }, &dialog);
    const afx::testing::ProgressRecord& box = Current().progress[0];
    const std::int64_t runMs = Current().clockMs.load();
    ASSERT_GE(runMs, 14 * 1024);
    for (std::size_t i = 1; i < box.updated.size(); ++i) EXPECT_GE(box.updated[i] - box.updated[i - 1], 250) << i;
    for (std::size_t i = 1; i < box.lineChanged.size(); ++i)
        EXPECT_GE(box.lineChanged[i] - box.lineChanged[i - 1], 1000) << i;
    EXPECT_LE(box.lineChanged.size(), static_cast<std::size_t>(runMs / 1000 + 1));
    EXPECT_GE(box.lineChanged.size(), static_cast<std::size_t>(runMs / 1000 / 2));
    EXPECT_GE(box.updated.size(), box.lineChanged.size());
}

TEST_F(DialogModel, AStopRequestReachesTheWorkAndAFailureTheCaller) {
    std::atomic<bool> stopSeen{false};
    EXPECT_THROW(AfxRunWithProgress("trovik", "Reading", 10, [&](CProgressSink& sink) {
        afx::PostTask([] { Current().progress.back().stop(); });  // the user presses Stop
        while (!sink.StopRequested()) std::this_thread::yield();
        stopSeen = true;
        sink.SetProgress(5, "Reading word 6 of 10.");  // the box keeps saying it stops
        throw std::runtime_error("the port went away");
    }, &dialog), std::runtime_error);
    EXPECT_TRUE(stopSeen);
    const afx::testing::ProgressRecord& box = Current().progress.back();
    EXPECT_TRUE(box.stopping);
    EXPECT_EQ(box.lines.back(), "Stopping...");
}

// ---------------------------------------------------------------------------
// The end of the program (each test runs in a process of its own)

TEST_F(DialogModel, EndingWhileIdleEndsTheLoopsAndNoBoxWaitsForAnyone) {
    afx::BeginEnding(143);
    EXPECT_EQ(Current().quitCode, 143);
    AfxMessageBox("Pic Programmed Successfully");
    EXPECT_TRUE(Current().messages.empty());
    CFileDialog files(TRUE);
    EXPECT_EQ(files.DoModal(), IDCANCEL);
    EXPECT_TRUE(Current().fileRequests.empty());
}

TEST_F(DialogModel, EndingDuringWorkStopsItAndEndsWhenItHas) {
    bool stopSeen = false;
    AfxRunWithProgress("trovik", "Programming", 10, [&](CProgressSink& sink) {
        afx::PostTask([] { afx::BeginEnding(129); });
        while (!sink.StopRequested()) std::this_thread::yield();
        stopSeen = true;
        EXPECT_FALSE(Current().quitCode.has_value());  // not before the work has ended
    }, &dialog);
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(Current().quitCode, 129);
}

TEST_F(DialogModel, ABoxWaitsForTheSystemsAnswerWhetherTheProgramEnds) {
    afx::SystemAsksToEnd();
    afx::PostTask([] { afx::SystemAnswered(false); });  // the session goes on
    AfxMessageBox("shown");
    afx::SystemAsksToEnd();
    afx::PostTask([] { afx::SystemAnswered(true); });
    AfxMessageBox("to nobody");
    EXPECT_EQ(Messages(), std::vector<std::string>{"shown"});
    EXPECT_TRUE(afx::ProgramEnding());
}

}  // namespace
