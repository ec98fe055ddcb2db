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

export class SilentClip {
  private audio: HTMLAudioElement | null = null;

  // Loading the clip starts the engine's media stack. In WebKitGTK that
  // takes the page's thread for tens of milliseconds, and for hundreds on a
  // system's first run, when it scans its plugins: done while the launcher
  // is idle, so that the first copy is not held up by it.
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
