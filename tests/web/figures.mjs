// Figures of the browser build in headless Chromium: the page's download
// size, the time from navigation to the first frame, and the frame rate and
// the frames' own work of the default scene and of 1 000 walking units.
//
//   node figures.mjs [PAGE_FOLDER] [SECONDS]
//
// Run it under `taskset -c 0,1` for two processors (make web-figures does).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, serve } from "./browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const pageFolder = path.resolve(process.argv[2] ?? path.join(here, "../../build/web"));
const seconds = Number(process.argv[3] ?? 8);

const size = (name) => fs.statSync(path.join(pageFolder, name)).size;
const page_bytes = ["index.html", "page.js", "kachelwerk_web.js", "kachelwerk_web.wasm"].reduce((s, f) => s + size(f), 0);
console.log(`download: ${(page_bytes / 1e6).toFixed(2)} MB without the pack (wasm ${(size("kachelwerk_web.wasm") / 1e6).toFixed(2)} MB), the pack and glyphs ${(size("kachelwerk_web.data") / 1e6).toFixed(2)} MB`);

const server = await serve(pageFolder);
const url = `http://127.0.0.1:${server.address().port}`;
const browser = await launchBrowser();
const context = browser.context;

async function scene(label, query) {
  const page = await context.newPage();
  await page.goto(`${url}/index.html${query}`);
  await page.waitForFunction(() => window.kachelwerk && window.kachelwerk.firstFrameAt !== null, null, { timeout: 60000 });
  const first = await page.evaluate(() => window.kachelwerk.firstFrameAt);
  const sample = () => page.evaluate(() => ({ t: performance.now(), frames: Module.ccall("kw_frames_run", "number", [], []), work: Module.ccall("kw_frame_work_ms", "number", [], []) }));
  await page.waitForTimeout(1000);
  const a = await sample();
  await page.waitForTimeout(seconds * 1000);
  const b = await sample();
  const frames = b.frames - a.frames;
  console.log(`${label}: first frame ${first.toFixed(0)} ms after navigation; ${(frames / ((b.t - a.t) / 1000)).toFixed(1)} fps, a frame's own work ${((b.work - a.work) / frames).toFixed(2)} ms on average`);
  await page.close();
}

await scene("default scene", "");
await scene("1 000 walking units", "?walkers=1000");
await browser.close();
server.close();
