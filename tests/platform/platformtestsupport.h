#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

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

} // namespace vesk::testing
