// The status bar's ready dot pulses while the launcher is in use and comes
// to rest a few pulses after the last key, press or showing. Each change of
// its look makes the renderer draw and hand over a whole new frame, so a
// pulse that never stopped would keep two processes busy for as long as the
// window stands open and untouched.

const restedMark = "rested";

// Wakes the dot in `container` on the activity of a person; the dot itself
// (recreated whenever the status bar returns to "Ready") starts pulsing.
export function pulseWhileInUse(container: HTMLElement, target: Window = window): void {
  container.addEventListener("animationend", (e) => {
    const dot = e.target as HTMLElement;
    if (dot.classList.contains("ready-dot")) dot.dataset[restedMark] = "";
  });
  // Two names for one pulse: changing the name starts it afresh, which
  // adding back a class the dot had does not.
  const wake = (): void => {
    const dot = container.querySelector<HTMLElement>(".ready-dot[data-rested]");
    if (dot === null) return;
    delete dot.dataset[restedMark];
    dot.classList.toggle("pulse-again");
  };
  for (const type of ["keydown", "pointerdown", "focus"]) target.addEventListener(type, wake, true);
  target.document.addEventListener("visibilitychange", () => {
    if (target.document.visibilityState === "visible") wake();
  });
}
