// The staff console's own HTTP listener: one network thread reading and writing under strict
// limits (small headers and forms, deadlines), the pages rendered by a few workers.
#pragma once

#include <memory>
#include <string>

#include "service/console/console_pages.h"

namespace qinghe::service {

class ConsoleServer {
  public:
    ConsoleServer(ConsolePages& pages, std::string host, int port, int workers = 2);
    ~ConsoleServer();
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;

    // False when the address is taken or invalid.
    bool Bind();
    int Port() const;
    std::string BaseUrl() const;
    // Serves until Stop().
    void Run();
    void Stop();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace qinghe::service
