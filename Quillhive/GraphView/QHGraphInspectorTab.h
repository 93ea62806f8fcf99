#pragma once
// The inspector's Note Graph tab: the editor's note and the notes linked with it. Main thread only.

#include "Quillhive/Inspector/QHInspectorTab.h"

class QHGraphViewController;

class QHGraphInspectorTab : public QHInspectorGraphTab {
    Q_OBJECT

public:
    explicit QHGraphInspectorTab(QWidget *parent = nullptr);

    // Makes the inspector build this tab.
    static void registerWithInspector();

    void setCurrentNote(const QUuid &noteID) override;
    void showLocalScope() override;
    void rebuildGraph() override;

    QHGraphViewController *graphVC() const { return m_graphVC; }

private:
    QHGraphViewController *m_graphVC;
};
