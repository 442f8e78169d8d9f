#pragma once

#include <QAbstractButton>
#include <QUrl>

namespace varnu {

// A text link that opens a web page; its tooltip is the full address. Only http and https
// addresses are opened.
class BillingWebLink : public QAbstractButton {
    Q_OBJECT
public:
    BillingWebLink(const QString& title, const QUrl& url, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QUrl m_url;
};

}  // namespace varnu
