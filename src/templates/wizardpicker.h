#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

class TemplateDb;
class WizardModel;

// The template picker of the wizard's first step: the model list, the lists of device
// type, protocol, direction and check type narrowed to what a model's templates use,
// and the template that fills every step (element 0 of DevTabRecs). It acts on the
// wizard's lists and fields through the model; the Click handlers of the model, type,
// protocol and direction lists land here.
class WizardPicker {
public:
    WizardPicker(TemplateDb &db, WizardModel &wizard) : m_db(db), m_w(wizard) {}

    void DevUpdate(const QString &s);
    void ComboDevType_Refresh();
    void ComboDataRW_Refresh(int Ind, const QString &devType);
    void ComboXieYi_Refresh();
    void ComboCheck_Refresh();
    void devNameChange();
    // Fills every step from the current template, check type, check start, tail
    // position and its code included; nothing while no template was queried.
    void devNameRefresh();

    // Click handlers.
    void pickModel();    // ComboDevName
    void devTypeClick(); // ComboDevType
    void xieYiClick();   // ComboXieYi
    void dataRWClick();  // ComboDataRW

    // Timer2: repeats the model choice once the model list has been reloaded.
    void timer2Tick();

    // The model number: the position of the wizard's model choice, 0 for "其它设备".
    int modelNumber() const;
    // The current template, 104 bytes (zeros before the first query).
    QByteArray &record0();

private:
    int templateQuery();
    QList<int> distinctValues(const QString &column, const QString &where,
                              const QVariantList &values);

    TemplateDb &m_db;
    WizardModel &m_w;
};
