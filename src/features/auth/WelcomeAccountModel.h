#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "features/auth/AuthFormModel.h"

namespace varnu {

struct MeResponse;

// The first-organisation gate: a name, one create, then the reload that should bring the
// new organisation back as the current one. Leaving the gate is the root view's reaction
// to the reloaded user; this model never navigates.
class WelcomeAccountModel : public AuthFormModel {
    Q_OBJECT
public:
    explicit WelcomeAccountModel(AuthService& service, QObject* parent = nullptr);

    QString name() const { return m_name; }
    bool createdButStillGated() const { return m_createdButStillGated; }
    bool createdAwaitingReload() const { return m_createdAwaitingReload; }
    // Not busy, a name that is not blank, and nothing created yet: once the organisation
    // exists a second press would make a duplicate.
    bool canSubmit() const;
    // How the person is greeted: display name, first name, the part of the e-mail before
    // "@", or "there".
    QString greeting() const;

    void setName(const QString& name);
    void submit();
    void retry();
    void signOut();

    static QString greetingFor(const std::optional<MeResponse>& me);

private:
    QCoro::Task<> runCreate(QString name);
    QCoro::Task<> runRetry();
    void readReload(bool retrying);

    QString m_name;
    bool m_created = false;
    bool m_createdButStillGated = false;
    bool m_createdAwaitingReload = false;
};

}  // namespace varnu
