#pragma once

#include <QWidget>

namespace varnu {

// A coding agent's mark, chosen by the agent's raw value from a fixed table; an agent
// without a mark shows its initial. Tooltip and accessible name are the display name.
class AgentMark : public QWidget {
    Q_OBJECT
public:
    AgentMark(const QString& cliAgent, qreal size, QWidget* parent = nullptr);

    void setAgent(const QString& cliAgent);
    QString agent() const { return m_agent; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_agent;
    qreal m_size;
};

}  // namespace varnu
