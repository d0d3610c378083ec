#pragma once

#include <QWidget>

class QTabBar;

// The tab strip TabStrip1: a row of tabs over a panel. The pages are not its children
// but frames lying over its panel, so disabling the strip disables only the tabs.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget *parent = nullptr);

    QTabBar *tabBar() const { return m_bar; }
    // Adds a tab with its caption, key and tool tip.
    void addTab(const QString &caption, const QString &key, const QString &toolTip);
    QString selectedCaption() const;
    QString selectedKey() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTabBar *m_bar;
};
