/*
 * Draws the overlays in ImGui's immediate mode, placing each inside the Letterbox rectangle and
 * sizing it by the box's scale. The ad, tamper panel and unsaved banner keep no state here: each
 * asks its source whether to show and returns true while it is drawn. DrawConsole instead returns
 * true only in the frame a line is entered. Its members carry the typed text, the place in the
 * history and requests for focus and scrolling from one frame to the next.
 */
#include "app/window/overlay_ui.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "app/runtime/profile_alerts.h"
#include "app/window/canvas_layout.h"
#include "app/window/console.h"
#include "app/window/tamper_panel.h"
#include "platform/ads/local_ad_provider.h"

namespace trelvona {

namespace {

// Windows that must take the keyboard when they appear remove NoFocusOnAppearing again. The tamper
// veil and the unsaved strip keep it, so they don't pull focus away.
constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;

// The scale is set before measuring because CalcTextSize uses the current font size. Text 400 wide
// in a window of 1000 starts at 300. The scale ends at 1, so a caller with its own must set it
// again.
void CentredText(const char* text, float scale) {
  ImGui::SetWindowFontScale(scale);
  float w = ImGui::CalcTextSize(text).x;
  ImGui::SetCursorPosX((ImGui::GetWindowWidth() - w) * 0.5f);
  ImGui::TextUnformatted(text);
  ImGui::SetWindowFontScale(1);
}

}  // namespace

bool OverlayUi::DrawAd(LocalAdProvider* ads, const Letterbox& box) {
  if (!ads || !ads->IsShowing()) return false;
  ImGui::SetNextWindowPos(ImVec2(box.x, box.y));
  ImGui::SetNextWindowSize(ImVec2(box.width, box.height));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.05f, 0.05f, 0.08f, 1));
  ImGui::Begin("##ad", nullptr, kPanel & ~ImGuiWindowFlags_NoFocusOnAppearing);
  float s = box.scale();
  const char* kind = ads->ShowingKind() == AdKind::Rewarded ? "Rewarded video" : "Interstitial ad";
  ImGui::SetCursorPosY(box.height * 0.3f);
  CentredText(kind, 2.2f * s * 1.5f);
  char left[64];
  // Adding 0.499 before "%.0f" rounds up in effect: 4.2 becomes 4.699 and shows 5, while exactly 4
  // shows 4. A negative time shows 0.
  std::snprintf(left, sizeof left, "%.0f s left", ads->TimeLeft() < 0 ? 0.0 : ads->TimeLeft() + 0.499);
  CentredText(left, 1.4f * s * 1.5f);
  ImGui::SetCursorPos(ImVec2(box.width * 0.35f, box.height * 0.6f));
  if (ImGui::Button("Visit the advertiser", ImVec2(box.width * 0.3f, 70 * s))) ads->Click();
  ImGui::SetCursorPos(ImVec2(box.width - 200 * s, 20 * s));
  if (ImGui::Button("Close  X", ImVec2(180 * s, 70 * s))) ads->Close();
  ImGui::End();
  ImGui::PopStyleColor();
  return true;
}

bool OverlayUi::DrawTamper(TamperPanel& panel, const Letterbox& box) {
  if (!panel.showing()) return false;
  // A dark veil over the whole game keeps every click on the panel.
  ImGui::SetNextWindowPos(ImVec2(box.x, box.y));
  ImGui::SetNextWindowSize(ImVec2(box.width, box.height));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0.75f));
  // Begun before the panel and without taking focus, so the panel, which does take it, comes out
  // on top.
  ImGui::Begin("##tamperveil", nullptr, kPanel);
  ImGui::End();
  ImGui::PopStyleColor();
  float s = box.scale();
  ImVec2 size(1100 * s, 560 * s);
  // Centres the panel in the box: with a width of 1920 and a scale of 1 it starts (1920 - 1100) /
  // 2 = 410 from the box's left edge.
  ImGui::SetNextWindowPos(ImVec2(box.x + (box.width - size.x) * 0.5f, box.y + (box.height - size.y) * 0.5f));
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.55f, 0.08f, 0.08f, 1));
  ImGui::Begin("##tamper", nullptr, kPanel & ~ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::SetCursorPosY(30 * s);
  CentredText(TamperPanel::kTitle, 3.f * s * 1.5f);
  ImGui::Spacing();
  // What was reset or kept aside, in words the player can act on; long paths wrap.
  ImGui::SetWindowFontScale(1.1f * s * 1.5f);
  // The wrap position is measured from the window's left edge, so this leaves the same margin of
  // 40 on the right as the cursor gives on the left.
  ImGui::PushTextWrapPos(size.x - 40 * s);
  for (const std::string& line : panel.Lines()) {
    ImGui::SetCursorPosX(40 * s);
    ImGui::TextUnformatted(line.c_str());
    ImGui::Spacing();
  }
  ImGui::PopTextWrapPos();
  ImGui::SetWindowFontScale(1);
  ImGui::SetCursorPos(ImVec2(size.x * 0.35f, size.y - 110 * s));
  // Enter or Escape close it as well as a click (unless the keys are typing into the
  // console); the window closes it on a controller's confirm button.
  bool close = ImGui::Button("Close", ImVec2(size.x * 0.3f, 80 * s));
  bool keys = !ImGui::GetIO().WantTextInput;
  close = close || (keys && (ImGui::IsKeyPressed(ImGuiKey_Escape) || ImGui::IsKeyPressed(ImGuiKey_Enter)));
  // Closing only changes the panel's state. The window is still finished below, because ImGui
  // needs an End for each Begin and a pop for each push.
  if (close) panel.Close();
  ImGui::End();
  ImGui::PopStyleColor();
  return true;
}

bool OverlayUi::DrawUnsaved(const ProfileAlerts* alerts, const Letterbox& box) {
  if (!alerts || !alerts->unsaved()) return false;
  // A strip along the top that leaves the game playable: the changes are kept and saved
  // again as soon as the disk takes them.
  float s = box.scale();
  ImGui::SetNextWindowPos(ImVec2(box.x, box.y));
  ImGui::SetNextWindowSize(ImVec2(box.width, 60 * s));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.75f, 0.35f, 0.05f, 0.95f));
  // NoInputs lets the mouse through to whatever lies under the strip.
  ImGui::Begin("##unsaved", nullptr, kPanel | ImGuiWindowFlags_NoInputs);
  ImGui::SetCursorPosY(12 * s);
  std::string text = "Progress could not be saved (" + alerts->lastSaveError() + "). The game keeps trying.";
  CentredText(text.c_str(), 1.1f * s * 1.5f);
  ImGui::End();
  ImGui::PopStyleColor();
  return true;
}

bool OverlayUi::DrawConsole(Console& console, const Letterbox& box, std::string& entered) {
  if (!console.open) {
    // Set while the console is closed, so the first frame after opening puts the cursor in the
    // input line.
    focusNext_ = true;
    return false;
  }
  ImGui::SetNextWindowPos(ImVec2(box.x, box.y));
  ImGui::SetNextWindowSize(ImVec2(box.width, box.height * 0.4f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0.8f));
  ImGui::Begin("##console", nullptr, kPanel & ~ImGuiWindowFlags_NoFocusOnAppearing);
  float line = ImGui::GetFrameHeightWithSpacing();
  // A negative height means all the space but that much, which leaves one row for the input line.
  ImGui::BeginChild("##history", ImVec2(0, -line), false);
  for (auto& e : console.history()) {
    ImGui::TextColored(ImVec4(0.7f, 0.8f, 1, 1), "> %s", e.line.c_str());
    ImGui::TextColored(e.failed ? ImVec4(1, 0.45f, 0.4f, 1) : ImVec4(0.85f, 0.85f, 0.85f, 1), "%s", e.result.c_str());
  }
  // A line is entered further down, after the history has been drawn, so the scroll waits for the
  // next frame.
  if (scrollDown_) {
    ImGui::SetScrollHereY(1);
    scrollDown_ = false;
  }
  ImGui::EndChild();
  // SetKeyboardFocusHere acts on the next widget, so nothing may come between this and the input
  // line.
  if (focusNext_) {
    ImGui::SetKeyboardFocusHere();
    focusNext_ = false;
  }
  // ImGui takes a plain function pointer, so the lambda captures nothing and gets both objects
  // through UserData.
  auto history = [](ImGuiInputTextCallbackData* data) -> int {
    auto* self = static_cast<std::pair<OverlayUi*, Console*>*>(data->UserData);
    size_t& recall = self->first->recall_;
    if (data->EventKey == ImGuiKey_UpArrow)
      ++recall;
    else if (recall > 0)
      --recall;
    // A recall of 0 is the empty line and n stands for Recall(n - 1). Going down from 1 therefore
    // clears the input.
    std::string text = recall ? self->second->Recall(recall - 1) : "";
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, text.c_str());
    return 0;
  };
  // May live on the stack because ImGui runs the callback inside the InputText call.
  std::pair<OverlayUi*, Console*> ctx{this, &console};
  bool done = false;
  ImGui::PushItemWidth(-1);
  if (ImGui::InputText("##line", buffer_, sizeof buffer_,
                       ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory, history, &ctx)) {
    entered = buffer_;
    buffer_[0] = 0;
    recall_ = 0;
    done = true;
    scrollDown_ = true;
    // Enter takes the focus away from the input, so it is asked for again to let the player type
    // on.
    focusNext_ = true;
  }
  ImGui::PopItemWidth();
  ImGui::End();
  ImGui::PopStyleColor();
  return done;
}

}  // namespace trelvona
