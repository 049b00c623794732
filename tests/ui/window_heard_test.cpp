// What a screen reader hears of a run: the accessibility events the Qt
// window sends while Program PIC works on a chip as slow as a real one,
// and the box that ends it. Qt sends none without an accessibility bridge,
// so this runs on a real X display with one (with_accessibility_bus.sh).

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <chrono>
#include <memory>

#include "platform/file_access.h"
#include "resources/resource.h"
#include "ui/config_dlg.h"
#include "ui/programming_ports.h"

#include "modal_watch.h"

namespace {

struct Heard {
    int fromProgressBox = 0;  // changes of the progress box's texts and value
    int alerts = 0;
    QString alertText;
};
Heard heard;

void Hear(QAccessibleEvent* event) {
    auto* widget = qobject_cast<QWidget*>(event->object());
    if (widget == nullptr) return;
    if (event->type() == QAccessible::Alert) {
        ++heard.alerts;
        if (QAccessibleInterface* iface = event->accessibleInterface()) heard.alertText = iface->text(QAccessible::Value);
    } else if (widget->window()->findChild<QLabel*>(QStringLiteral("progressText")) != nullptr) {
        ++heard.fromProgressBox;
    }
}

}  // namespace

class HeardTest : public QObject {
    Q_OBJECT

private slots:
    void aRunIsHeardAboutOnceASecondAndItsResultAsAnAlert();
};

void HeardTest::aRunIsHeardAboutOnceASecondAndItsResultAsAnAlert() {
    // The bridge finds the accessibility bus once the event loop runs.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        QSKIP("no accessibility bridge is listening");
    // Program PIC in a folder of its own with the template.
    QTemporaryDir folder;
    QVERIFY(QFile::copy(QStringLiteral(TROVIK_SOURCE_DIR "/examples/TROVIK.HEX"), folder.filePath("TROVIK.HEX")));
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    trovik::SystemFileAccess files;
    trovik::PortEnvironment ports(files, "sim:realtime");
    CConfigDlg dialog;
    dialog.SetProgrammingPorts(ports);
    QVERIFY(dialog.Create());
    QVERIFY(QTest::qWaitForWindowExposed(dialog.GetSafeHwnd()));

    heard = {};
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&Hear);
    bool seen = false;
    WhenModalAppears([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        seen = box != nullptr;
        if (box != nullptr) {
            // It has the focus, and is read as an alert with the result.
            QTRY_VERIFY(box->focusWidget() != nullptr);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
            QCOMPARE(iface->role(), QAccessible::AlertMessage);
            QVERIFY(iface->text(QAccessible::Value).startsWith(QStringLiteral("Pic Programmed Successfully")));
        }
        modal->close();
    });
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK)->GetSafeHwnd()), Qt::LeftButton);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QAccessible::installUpdateHandler(before);
    QVERIFY(QDir::setCurrent(started));
    QVERIFY(seen);
    qInfo("%d changes of the progress box in %.1f s", heard.fromProgressBox, seconds);
    // The bar a few times a second and its line about once: tens over a
    // run of a few seconds, not one or more for each of its 2048 words.
    QVERIFY2(heard.fromProgressBox > 0 && heard.fromProgressBox <= 10 * (seconds + 1),
             qPrintable(QStringLiteral("%1 changes in %2 s").arg(heard.fromProgressBox).arg(seconds)));
    QCOMPARE(heard.alerts, 1);
    QVERIFY(heard.alertText.startsWith(QStringLiteral("Pic Programmed Successfully")));
}

QTEST_MAIN(HeardTest)
#include "window_heard_test.moc"
