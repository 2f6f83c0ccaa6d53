#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vesk::testing {

// Writes text to path, making its directory first.
inline bool writeFile(const QString &path, const QByteArray &text) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Sets an environment variable for one scope, then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QString &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnvironment() {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// Makes a directory the current one for one scope.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const QString &path) : m_old(QDir::currentPath()) {
        m_ok = QDir::setCurrent(path);
    }
    ~ScopedCurrentDirectory() { QDir::setCurrent(m_old); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory &) = delete;
    ScopedCurrentDirectory &operator=(const ScopedCurrentDirectory &) = delete;

    bool ok() const { return m_ok; }

private:
    QString m_old;
    bool m_ok;
};

// Calls show with a shown window, for it to open a modal box over, and acts
// on the box, once it is up, as a user would; a box that never comes up is
// closed after a while so that the test fails rather than hangs. parentSeen,
// where given, gets the box's parent. Gives what show gave.
template <typename Show>
bool answerBox(const std::function<void(QMessageBox &)> &act, const Show &show,
               const QWidget **parentSeen = nullptr) {
    QWidget window;
    window.show();
    int waited = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (++waited > 2000)
                QApplication::closeAllWindows();
            return;
        }
        poll.stop();
        if (parentSeen != nullptr)
            *parentSeen = box->parentWidget();
        act(*box);
    });
    poll.start(5);
    return show(&window);
}

} // namespace vesk::testing
