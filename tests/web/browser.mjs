// What the browser checks and the figures share: finding Chromium, serving
// the page folder on 127.0.0.1 (web/serve.mjs) and starting a headless Chromium with a fresh
// profile.
import { chromium } from "playwright-core";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export { serve } from "../../web/serve.mjs";

export function findChromium() {
  if (process.env.KW_CHROMIUM) return process.env.KW_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(path.delimiter))
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  throw new Error("no Chromium found: put chromium on the PATH or set KW_CHROMIUM");
}

// A headless Chromium at the back buffer's size (1280 x 1024, so the canvas
// shows it unscaled); close() also removes its profile.
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kw-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    // The sandbox cannot run as root; Playwright then passes --no-sandbox.
    chromiumSandbox: !(process.getuid?.() === 0),
    viewport: { width: 1280, height: 1024 },
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
