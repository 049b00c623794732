#pragma once

// Tests of the window: acting on the boxes and menus it opens.

#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>

// Runs `check` on the next modal window (a message box, the About box, the
// help) or popup menu once it is up; `check` must close it.
inline void WhenModalAppears(std::function<void(QWidget*)> check) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* target = popup != nullptr ? popup : modal;
        if (target == nullptr || !target->isVisible() || target->property("seenByTest").toBool()) return;
        target->setProperty("seenByTest", true);
        timer->stop();
        timer->deleteLater();
        check(target);
    });
    timer->start();
}
