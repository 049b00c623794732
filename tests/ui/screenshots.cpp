// Pictures of the window for the README, as the offscreen platform draws
// them. Each shot sets the windows up and pictures them; a list dropped
// down or a message box over the window is pictured with it. The port list
// shows a made-up machine's ports, and the tracker read is a simulated chip
// holding other settings, in a folder of its own; the last shots start the
// window in a folder without a template.
//   trovik_screenshots OUTPUT_DIR

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>

#include "actions/export_job.h"
#include "modal_watch.h"
#include "platform/file_access.h"
#include "resources/resource.h"
#include "actions/port_environment.h"
#include "ui/about_dlg.h"
#include "ui/config_app.h"
#include "ui/config_dlg.h"

namespace {

// A machine with a built-in port beyond COM8 and two USB adapters, one of
// them an FT232R with its fast mode.
trovik::PortListResult MadeUpMachine() {
    trovik::PortListResult listing;
    listing.ok = true;
    listing.ports.push_back({"/dev/ttyS0", "COM1", "built-in serial port", "built-in serial port", "", {}});
    listing.ports.push_back({"/dev/ttyS9", "", "built-in serial port", "built-in serial port", "", {}});
    listing.ports.push_back({"/dev/ttyACM0", "", "USB serial adapter", "CDC Serial", "cdc_acm", {}});
    trovik::SerialPortInfo ft232r{"/dev/ttyUSB0", "", "USB serial adapter", "FT232R USB UART", "ftdi_sio",
                                  {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}};
    ft232r.usbId = "0403:6001";
    ft232r.serialNumber = "A50285BI";
    ft232r.usbRelease = "0600";
    listing.ports.push_back(ft232r);
    return listing;
}

// The window with another window (a list dropped down, a message box) over
// it, on a canvas large enough for both; `over` is closed afterwards.
QPixmap Picture(QWidget* window, QWidget* over) {
    QApplication::processEvents();
    const QPixmap base = window->grab();
    if (over == nullptr || !over->isVisible()) return base;
    const QPoint offset = over->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    const QRect canvas = QRect(QPoint(0, 0), base.size()).united(QRect(offset, over->size()));
    QPixmap out(canvas.size());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawPixmap(-canvas.topLeft(), base);
    painter.drawPixmap(offset - canvas.topLeft(), over->grab());
    painter.end();
    over->close();
    return out;
}

// The window with the list dropped down over it, if one is.
QPixmap Picture(QWidget* window) {
    if (window == nullptr) return {};
    return Picture(window, QApplication::activePopupWidget());
}

// The windows the shots picture, made as they are first needed.
class Scene {
public:
    QWidget* Dialog() {
        if (!m_dialog) {
            m_dialog = std::make_unique<CConfigDlg>();
            m_dialog->SetPortLister(MadeUpMachine);
            if (!m_dialog->Create()) return nullptr;
            theApp.m_pMainWnd = m_dialog.get();  // message boxes stand over it
            m_dialog->GetSafeHwnd()->activateWindow();
        }
        return m_dialog->GetSafeHwnd();
    }

    QWidget* About() {
        if (Dialog() == nullptr) return nullptr;
        if (!m_about) {
            m_about = std::make_unique<CAboutDlg>();
            if (!m_about->Create(m_dialog.get())) return nullptr;
            m_about->GetSafeHwnd()->activateWindow();
        }
        return m_about->GetSafeHwnd();
    }

    void CloseAbout() { m_about.reset(); }

    QWidget* Control(int id) {
        CWnd* control = Dialog() != nullptr ? m_dialog->GetDlgItem(id) : nullptr;
        return control != nullptr ? control->GetSafeHwnd() : nullptr;
    }

    void Click(int id) {
        if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->click();
    }

    // Drops the list down at `entry`; the next picture shows it and closes
    // it. The dialog goes to the screen's corner first, so that the list
    // has room below it as on a real screen.
    void DropDown(int id, int entry) {
        auto* list = qobject_cast<QComboBox*>(Control(id));
        if (list == nullptr) return;
        Dialog()->move(0, 0);
        list->showPopup();
        list->view()->setCurrentIndex(list->model()->index(entry, 0));
    }

    // Reads a simulated tracker into the window (Ctrl+R) and pictures the
    // window with the read's message over it. The tracker and the image
    // the read keeps stay in a folder of their own.
    QPixmap ReadTracker() {
        QWidget* window = Dialog();
        if (window == nullptr || !m_folder.isValid()) return {};
        const QString here = QDir::currentPath();
        QDir::setCurrent(m_folder.path());
        trovik::TrackerSettings onChip;
        onChip.profiles[0].callsign = "N0CALL";
        onChip.profiles[0].ssid = 9;
        onChip.profiles[0].path = "WIDE1-1,WIDE2-1";
        onChip.profiles[0].beaconText = "Mobile, 144.800";
        QPixmap picture;
        if (QFile::copy(QStringLiteral(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX"), QStringLiteral("TROVIK.HEX")) &&
            trovik::ExportHexFile(m_files, onChip, "TROVIK.HEX", "TRACKER.HEX").outcome ==
                trovik::JobOutcome::Done) {
            m_ports = std::make_unique<trovik::PortEnvironment>(m_files, "sim:image=TRACKER.HEX");
            m_dialog->SetProgrammingPorts(*m_ports);
            WhenModalAppears([&](QWidget* box) { picture = Picture(window, box); });
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window);
            QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        }
        QDir::setCurrent(here);
        m_tracker = m_folder.filePath(QStringLiteral("TRACKER.HEX"));
        return picture;
    }

    // Starts the window again in a folder of its own that holds no
    // TROVIK.HEX, as from a desktop menu in the home folder, on a
    // simulated chip (`port`). It stays there for the shots after.
    void StartWithoutTemplate(const std::string& port) {
        if (!m_bare.isValid()) return;
        m_dialog.reset();
        m_home = QDir::currentPath();
        QDir::setCurrent(m_bare.path());
        m_ports = std::make_unique<trovik::PortEnvironment>(m_files, port);
        if (Dialog() != nullptr) m_dialog->SetProgrammingPorts(*m_ports);
    }

    // The simulated chip holds the tracker that ReadTracker read.
    void PutTrackerOnChip() {
        m_ports = std::make_unique<trovik::PortEnvironment>(m_files, "sim:image=" + m_tracker.toStdString());
        m_dialog->SetProgrammingPorts(*m_ports);
    }

    // The window with the message that `act` brings up over it.
    QPixmap MessageAfter(const std::function<void(QWidget*)>& act) {
        QWidget* window = Dialog();
        if (window == nullptr) return {};
        QPixmap picture;
        WhenModalAppears([&](QWidget* box) { picture = Picture(window, box); });
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
        act(window);
        return picture;
    }

private:
    trovik::SystemFileAccess m_files;
    QTemporaryDir m_folder;
    QTemporaryDir m_bare;
    QString m_tracker;
    QString m_home;
    std::unique_ptr<trovik::PortEnvironment> m_ports;  // outlives the dialog
    std::unique_ptr<CConfigDlg> m_dialog;
    std::unique_ptr<CAboutDlg> m_about;

public:
    ~Scene() {
        theApp.m_pMainWnd = nullptr;
        m_dialog.reset();
        if (!m_home.isEmpty()) QDir::setCurrent(m_home);
    }
};

struct Shot {
    const char* file;
    std::function<QPixmap(Scene&)> take;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: trovik_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    // In the order they are taken: each shot starts from where the one
    // before left the windows.
    const Shot shots[] = {
        {"configuration1.png", [](Scene& scene) { return Picture(scene.Dialog()); }},
        {"configuration2.png",
         [](Scene& scene) {
             scene.Click(IDC_CONFIGURATION2);
             return Picture(scene.Dialog());
         }},
        {"about.png", [](Scene& scene) { return Picture(scene.About()); }},
        {"port-list.png",
         [](Scene& scene) {
             scene.CloseAbout();
             scene.Click(IDC_CONFIGURATION1);
             scene.DropDown(IDC_COM_PORT, 10);  // the FT232R
             return Picture(scene.Dialog());
         }},
        {"tracker-read.png", [](Scene& scene) { return scene.ReadTracker(); }},
        {"blank-chip-read.png",
         [](Scene& scene) {
             scene.StartWithoutTemplate("sim");
             return scene.MessageAfter([](QWidget* window) { QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier); });
         }},
        {"template-missing.png",
         [](Scene& scene) {
             return scene.MessageAfter([&](QWidget*) { scene.Click(IDC_CREATE_HEX_FILE); });
         }},
        {"tracker-as-template.png",
         [](Scene& scene) {
             scene.PutTrackerOnChip();
             return scene.MessageAfter([](QWidget* window) { QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier); });
         }},
    };

    Scene scene;
    for (const Shot& shot : shots) {
        const QPixmap picture = shot.take(scene);
        const QString path = folder.filePath(QString::fromLatin1(shot.file));
        if (picture.isNull()) {
            std::fprintf(stderr, "trovik_screenshots: cannot open the window for %s\n", shot.file);
            return 1;
        }
        if (!picture.save(path, "PNG")) {
            std::fprintf(stderr, "trovik_screenshots: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
