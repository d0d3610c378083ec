#pragma once

#include <QGroupBox>

// The digital I/O test frame FrameDIOTest on the other-parameters page.
class IoTestPage : public QGroupBox {
    Q_OBJECT
public:
    explicit IoTestPage(QWidget *parent = nullptr);
};
