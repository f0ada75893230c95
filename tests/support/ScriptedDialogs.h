// Stands in for every modal box and the open dialog during a test: records each request
// and answers from a queue (by default with the box's first button).
#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ScriptedDialogs : public platform::DialogResponder {
  public:
    ScriptedDialogs() { platform::SetDialogResponder(this); }
    ~ScriptedDialogs() override { platform::SetDialogResponder(nullptr); }

    platform::BoxButton MessageBox(const platform::BoxRequest& request) override {
        boxes.push_back(request);
        if (onBox)
            onBox(request);
        if (!answers.empty()) {
            platform::BoxButton answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return request.buttons.empty() ? platform::BoxButton::Ok : request.buttons.front();
    }

    std::optional<std::string> OpenFile(const std::string& title,
                                        const std::string& filter) override {
        openRequests.push_back(title + "|" + filter);
        if (onOpen)
            onOpen();
        if (files.empty())
            return std::nullopt;
        auto file = files.front();
        files.pop_front();
        return file;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes)
            out.push_back(b.text);
        return out;
    }

    std::vector<platform::BoxRequest> boxes;
    std::deque<platform::BoxButton> answers;
    std::deque<std::optional<std::string>> files;
    std::vector<std::string> openRequests;
    std::function<void(const platform::BoxRequest&)> onBox; // runs while the box is "open"
    std::function<void()> onOpen;                           // runs while the dialog is "open"
};
