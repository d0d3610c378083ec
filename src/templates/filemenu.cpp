#include "templates/filemenu.h"

#include "common/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
const QString kFilter = QStringLiteral("*.mdb");
const QString kSuffix = QStringLiteral(".mdb");

// Whether two names lead to the same existing file, whatever path, symbolic or hard
// link names it.
bool sameFile(const QString &a, const QString &b) {
#ifdef Q_OS_UNIX
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#endif
}
} // namespace

FileMenu::FileMenu(QString programDir, ChooseFile chooseFile)
    : m_programDir(std::move(programDir)), m_chooseFile(std::move(chooseFile)) {}

QString FileMenu::templatePath() const {
    return QDir(m_programDir).filePath(QStringLiteral("src/src.mdb"));
}

QString FileMenu::workingCopyPath() const {
    return QDir(m_programDir).filePath(QStringLiteral("data/main.mdb"));
}

QString FileMenu::startDir() const {
    return QDir(m_programDir).filePath(QStringLiteral("data"));
}

void FileMenu::open() {
    if (m_chooseFile)
        m_chooseFile(false, QStringLiteral("打开配置文件"), startDir(), kFilter);
}

bool FileMenu::save() {
    if (!m_chooseFile)
        return false;
    QString target = m_chooseFile(true, QStringLiteral("保存配置文件"), startDir(), kFilter);
    if (target.isEmpty())
        return false;
    // A name typed without a suffix is of the type the dialog offers, as a file dialog
    // with a default suffix makes it.
    if (!QFileInfo(target).fileName().contains(QLatin1Char('.')))
        target += kSuffix;

    // Write through a temporary file and replace the target only when the whole copy
    // succeeded, so a failed save never leaves a truncated file behind.
    bool ok = false;
    QFile source(templatePath());
    const QFileInfo targetInfo(target);
    const bool targetWritable = !targetInfo.exists() || targetInfo.isWritable();
    // The working copy is open for the whole run: replacing it would lose every stored
    // template and break every later store.
    const bool workingCopy = sameFile(target, workingCopyPath());
    if (targetWritable && !workingCopy && QFileInfo(source).isFile() &&
        source.open(QIODevice::ReadOnly)) {
        QSaveFile out(target);
        if (out.open(QIODevice::WriteOnly)) {
            const QByteArray bytes = source.readAll();
            // commit() renames the file into place even after a buffered write failed
            // (a full disk): the write is flushed and its error checked first, and a
            // failed copy is cancelled, so the target keeps what it held.
            ok = source.error() == QFileDevice::NoError && out.write(bytes) == bytes.size() &&
                 out.flush() && out.error() == QFileDevice::NoError;
            if (ok)
                ok = out.commit();
            else
                out.cancelWriting();
        }
    }
    showMessage(ok ? QStringLiteral("文件保存成功！") : QStringLiteral("文件保存失败！"),
                QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Information);
    return ok;
}
