#pragma once

#include "attach/AttachAuth.h"
#include "e2e/EncryptionDriver.h"

namespace varnu {

class APIClient;
struct Workspace;

// The live sessions' credentials from the app's one control-plane client.
class APIClientAttachAuth final : public AttachAuth {
public:
    explicit APIClientAttachAuth(APIClient& api) : m_api(api) {}
    QCoro::Task<> refreshIfNeeded() override;
    QCoro::Task<> forceRefresh() override;
    std::optional<QString> currentAccessToken() const override;

private:
    APIClient& m_api;
};

// What a live session needs of a workspace record.
AttachTarget attachTarget(const Workspace& workspace);

}  // namespace varnu
