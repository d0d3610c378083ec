#pragma once

#include <QString>

#include <functional>

// The File menu: "保存(Save)" copies the template database to a file the user
// chooses; "打开(Open)" only lets the user choose a file (nothing is loaded).
class FileMenu {
public:
    // Shows the open (save = false) or save dialog; returns the chosen path or empty.
    using ChooseFile = std::function<QString(bool save, const QString &title,
                                             const QString &startDir, const QString &filter)>;

    FileMenu(QString programDir, ChooseFile chooseFile);

    void open();
    // Returns whether a file was written.
    bool save();

    QString templatePath() const;
    QString workingCopyPath() const; // data/main.mdb, never a save target
    QString startDir() const;

private:
    QString m_programDir;
    ChooseFile m_chooseFile;
};
