// The clip played after every copy: a RIFF/WAVE file, mono 16-bit PCM at
// 8000 Hz, whose data chunk is empty, so nothing is heard.

export function silentWave(): Uint8Array {
  const bytes = new Uint8Array(44);
  const view = new DataView(bytes.buffer);
  const ascii = (offset: number, text: string): void => {
    for (let i = 0; i < text.length; i++) bytes[offset + i] = text.charCodeAt(i);
  };
  const sampleRate = 8000;
  const channels = 1;
  const bitsPerSample = 16;
  const blockAlign = (channels * bitsPerSample) / 8;
  ascii(0, "RIFF");
  view.setUint32(4, 36, true); // the rest of the file after this field
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  view.setUint32(16, 16, true); // size of the fmt chunk
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, channels, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * blockAlign, true); // bytes per second
  view.setUint16(32, blockAlign, true);
  view.setUint16(34, bitsPerSample, true);
  ascii(36, "data");
  view.setUint32(40, 0, true);
  return bytes;
}

export function silentWaveDataUrl(): string {
  let binary = "";
  for (const byte of silentWave()) binary += String.fromCharCode(byte);
  return `data:audio/wav;base64,${btoa(binary)}`;
}

// Runs `action` once `target` has had none of the events `kinds` for
// `quietMs`: work that holds the page's thread is put where a person is
// not typing.
export function onceQuiet(
  target: EventTarget,
  kinds: readonly string[],
  quietMs: number,
  action: () => void,
): void {
  const early = { capture: true };
  let timer: ReturnType<typeof setTimeout> | undefined;
  const rearm = (): void => {
    clearTimeout(timer);
    timer = setTimeout(done, quietMs);
  };
  const done = (): void => {
    for (const kind of kinds) target.removeEventListener(kind, rearm, early);
    action();
  };
  for (const kind of kinds) target.addEventListener(kind, rearm, early);
  rearm();
}

export class SilentClip {
  private audio: HTMLAudioElement | null = null;

  // Loading the clip starts the engine's media stack. In WebKitGTK that
  // takes the page's thread for a fifth of a second, and longer on a
  // system's first run, when it scans its plugins: done while the launcher
  // is idle, so that neither the first copy nor a key waits for it.
  prepare(): void {
    try {
      this.audio ??= new Audio(silentWaveDataUrl());
    } catch {
      // The clip is only a courtesy; play() tries again.
    }
  }

  play(): void {
    this.prepare();
    if (this.audio === null) return;
    try {
      this.audio.currentTime = 0;
      // A refusal (no user gesture yet, no audio device) is of no interest.
      this.audio.play().catch(() => undefined);
    } catch {
      // Same: the clip is only a courtesy.
    }
  }
}
