// The browser build in headless Chromium, against the headless runner.
//
//   node run.mjs [PAGE_FOLDER] [KACHELWERK_SIM]
//
// Serves the page folder (default ../../build/web) on 127.0.0.1, opens it in
// Chromium (found as $KW_CHROMIUM, or chromium on the PATH) and checks that
// the canvas equals kachelwerk-sim's screenshots of the same frames under the
// same fixed clock, that a bad pack dropped on the page shows the desktop's
// message, and that Escape ends the program. Exits non-zero on any failure.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

import { launchBrowser, serve } from "./browser.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const pageFolder = path.resolve(process.argv[2] ?? path.join(here, "../../build/web"));
const sim = path.resolve(process.argv[3] ?? path.join(here, "../../build/bin/kachelwerk-sim"));
const programFolder = path.dirname(sim);
const clockStart = 1000, step = 16;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "kw-web-"));

// --- the headless runner

// A session of steps, for both sides:
//   ["move", x, y]          the mouse to a screen pixel
//   ["object", n] / ["tile", x, y]   the mouse to a pixel of object n / the tile's centre
//   ["down"|"up", button]   a button pressed or let go
//   ["tap", button]         pressed and let go before the next frame (the runner holds it one frame)
//   ["frames", n]           n frames of `step` ms
//   ["shot", name]          the screen now
//
// The runner finds the pixel of an object or tile step; the next frame reads
// it, so a dump after that frame tells it (dump shows the mouse as read).
function simScript(steps, shots) {
  const lines = [];
  let unread = false;
  const frames = (...l) => {
    lines.push(...l);
    if (unread) lines.push("dump");
    unread = false;
  };
  for (const s of steps) {
    switch (s[0]) {
      case "move": lines.push(`mouse ${s[1]} ${s[2]}`); break;
      case "object": lines.push(`mouse_object ${s[1]}`); unread = true; break;
      case "tile": lines.push(`mouse_tile ${s[1]} ${s[2]}`); unread = true; break;
      case "down": lines.push(`hold ${s[1]}`); break;
      case "up": lines.push(`release ${s[1]}`); break;
      case "tap": frames(`hold ${s[1]}`, `frames 1 ${step}`, `release ${s[1]}`); break;
      case "frames": frames(`frames ${s[1]} ${step}`); break;
      case "shot": lines.push(`shot ${path.join(shots, s[1] + ".bmp")}`); break;
      default: throw new Error("unknown step " + s[0]);
    }
  }
  return lines.join("\n") + "\n";
}

function runSim(script, data = programFolder) {
  const r = spawnSync(sim, ["--data", data, "--clock", String(clockStart), "-"], { input: script, encoding: "latin1" });
  if (r.error) throw r.error;
  return { status: r.status, lines: r.stdout.split("\n").filter(Boolean).map((l) => JSON.parse(l)) };
}

// The runner's screenshots of a session, and the mouse pixels it found for
// the object and tile steps (which the page then uses).
function simSession(name, steps) {
  const shots = path.join(scratch, name);
  fs.mkdirSync(shots, { recursive: true });
  const { status, lines } = runSim(simScript(steps, shots));
  if (status !== 0) throw new Error(`kachelwerk-sim ended with ${status} on ${name}`);
  const points = lines.filter((l) => "mouse_x" in l).map((l) => [l.mouse_x, l.mouse_y]);
  const pictures = {};
  for (const s of steps) if (s[0] === "shot") pictures[s[1]] = readBmp(fs.readFileSync(path.join(shots, s[1] + ".bmp")));
  return { points, pictures };
}

// A 24-bit bottom-up BMP as top-down RGB rows.
function readBmp(buf) {
  const at = buf.readUInt32LE(10), w = buf.readInt32LE(18), h = buf.readInt32LE(22);
  if (buf.readUInt16LE(28) !== 24 || h <= 0) throw new Error("not a 24-bit bottom-up BMP");
  const stride = (w * 3 + 3) & ~3;
  const rgb = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) {
      const s = at + (h - 1 - y) * stride + x * 3, d = (y * w + x) * 3;
      rgb[d] = buf[s + 2]; rgb[d + 1] = buf[s + 1]; rgb[d + 2] = buf[s];
    }
  return { w, h, rgb };
}

// --- the page

async function canvasPicture(page) {
  const { w, h, data } = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const pixels = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let s = "";
    for (let i = 0; i < pixels.length; i += 0x8000) s += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    return { w: c.width, h: c.height, data: btoa(s) };
  });
  const rgba = Buffer.from(data, "base64");
  const rgb = Buffer.alloc(w * h * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) { rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2]; }
  return { w, h, rgb };
}

// A picture as PNG, for looking at a failure.
function png({ w, h, rgb }) {
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(w, 0); head.writeUInt32BE(h, 4); head[8] = 8; head[9] = 2;
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; ++y) rgb.copy(raw, y * (w * 3 + 1) + 1, y * w * 3, (y + 1) * w * 3);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", head),
                        chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// Where the pictures of a failed comparison go: the page's and the runner's.
const failures = path.resolve(pageFolder, "../web-test-failures");

function keepFailure(name, got, want) {
  fs.mkdirSync(failures, { recursive: true });
  fs.writeFileSync(path.join(failures, name + "-page.png"), png(got));
  fs.writeFileSync(path.join(failures, name + "-runner.png"), png(want));
}

function compare(name, got, want) {
  const diff = differences(got, want);
  if (process.env.KW_WEB_KEEP) keepFailure(name, got, want);  // every picture, to look at
  if (!diff) return;
  if (got.w === want.w && got.h === want.h) keepFailure(name, got, want);
  throw new Error(`${name}: ${diff} (pictures in ${failures})`);
}

function differences(a, b) {
  if (a.w !== b.w || a.h !== b.h) return `size ${a.w}x${a.h} against ${b.w}x${b.h}`;
  let count = 0, first = null;
  for (let i = 0; i < a.rgb.length; i += 3)
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      if (!first) first = i / 3;
      ++count;
    }
  if (!count) return null;
  const px = (p, i) => p.rgb.slice(i * 3, i * 3 + 3).toString("hex");
  return `${count} pixels differ, the first at ${first % a.w},${Math.floor(first / a.w)}: ${px(a, first)} against ${px(b, first)}`;
}

// The pages a check opened; closed after it.
const opened = [];

async function openPage(context, url, query) {
  const page = await context.newPage();
  opened.push(page);
  const problems = [];
  page.on("pageerror", (e) => problems.push(String(e) + (process.env.KW_WEB_DEBUG ? e.stack : "")));
  await page.goto(`${url}/index.html?${query}`);
  await page.waitForFunction(() => window.Module && Module.calledRun === true && Module.ccall, null, { timeout: 30000 });
  page.problems = problems;
  return page;
}

const framesRun = (page) => page.evaluate(() => Module.ccall("kw_frames_run", "number", [], []));

async function runFrames(page, n) {
  const target = (await framesRun(page)) + n;
  await page.evaluate((k) => Module.ccall("kw_allow_frames", null, ["number"], [k]), n);
  await page.waitForFunction((t) => Module.ccall("kw_frames_run", "number", [], []) >= t || window.kachelwerk.endedWith !== null, target, { timeout: 30000 });
}

// Plays the steps on a paused page; answers the canvas at each shot.
async function pageSession(page, steps, points) {
  const pictures = {};
  let p = 0;
  for (const s of steps) {
    switch (s[0]) {
      case "move": await page.mouse.move(s[1], s[2]); break;
      case "object": case "tile": { const [x, y] = points[p++]; await page.mouse.move(x, y); break; }
      case "down": await page.mouse.down({ button: s[1] }); break;
      case "up": await page.mouse.up({ button: s[1] }); break;
      case "tap": await page.mouse.down({ button: s[1] }); await page.mouse.up({ button: s[1] }); await runFrames(page, 1); break;
      case "frames": await runFrames(page, s[1]); break;
      case "shot": pictures[s[1]] = await canvasPicture(page); break;
    }
  }
  return pictures;
}

// --- zip files for the drop tests: some entries stored, some deflated

function crc32(buf) {
  let c = ~0;
  for (const b of buf) { c ^= b; for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1)); }
  return ~c >>> 0;
}

function zipFolder(folder, prefix) {
  const files = [];
  const walk = (dir, rel) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      if (e.isDirectory()) walk(path.join(dir, e.name), rel + e.name + "/");
      else files.push([rel + e.name, fs.readFileSync(path.join(dir, e.name))]);
    }
  };
  walk(folder, prefix);
  const locals = [], central = [];
  let offset = 0;
  files.forEach(([name, data], i) => {
    const deflate = i % 2 === 0;
    const packed = deflate ? zlib.deflateRawSync(data) : data;
    const nameBytes = Buffer.from(name, "utf8");
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0); head.writeUInt16LE(20, 4); head.writeUInt16LE(0x800, 6);
    head.writeUInt16LE(deflate ? 8 : 0, 8); head.writeUInt32LE(crc32(data), 14);
    head.writeUInt32LE(packed.length, 18); head.writeUInt32LE(data.length, 22); head.writeUInt16LE(nameBytes.length, 26);
    const dir = Buffer.alloc(46);
    dir.writeUInt32LE(0x02014b50, 0); dir.writeUInt16LE(20, 4); dir.writeUInt16LE(20, 6); dir.writeUInt16LE(0x800, 8);
    dir.writeUInt16LE(deflate ? 8 : 0, 10); dir.writeUInt32LE(crc32(data), 16); dir.writeUInt32LE(packed.length, 20);
    dir.writeUInt32LE(data.length, 24); dir.writeUInt16LE(nameBytes.length, 28); dir.writeUInt32LE(offset, 42);
    locals.push(head, nameBytes, packed);
    central.push(dir, nameBytes);
    offset += 30 + nameBytes.length + packed.length;
  });
  const dirBytes = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(files.length, 8); end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(dirBytes.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dirBytes, end]);
}

// Drops a .zip onto the page as the player would.
async function dropZip(page, name, bytes) {
  await page.evaluate(async ({ name, b64 }) => {
    const bin = atob(b64);
    const data = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; ++i) data[i] = bin.charCodeAt(i);
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], name, { type: "application/zip" }));
    window.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, { name, b64: bytes.toString("base64") });
}

// A copy of the default pack with one change.
function packCopy(name, change) {
  const dir = path.join(scratch, name);
  for (const f of ["GUI", "Maps", "Objekte", "Sprites", "Tiles"]) fs.cpSync(path.join(programFolder, f), path.join(dir, f), { recursive: true });
  change(dir);
  return dir;
}

// --- the checks

const checks = [];
const check = (name, fn) => checks.push({ name, fn });

check("the first frame equals the runner's", async ({ context, url }) => {
  const steps = [["frames", 1], ["shot", "first"]];
  const want = simSession("first", steps);
  const page = await openPage(context, url, `clock=${clockStart}&step=${step}&paused`);
  const got = await pageSession(page, steps, want.points);
  compare("first", got.first, want.pictures.first);
  if (page.problems.length) throw new Error(page.problems.join("; "));
});

check("a session (select, send, build menu, place, rise) equals the runner's shots", async ({ context, url }) => {
  const steps = [
    ["move", 640, 512], ["frames", 1],
    ["object", 0], ["tap", "left"], ["frames", 1], ["shot", "tap-selects"],
    ["object", 2], ["down", "left"], ["frames", 1], ["up", "left"], ["frames", 1], ["shot", "selected"],
    ["tile", 6, 14], ["down", "right"], ["frames", 1], ["up", "right"], ["frames", 40], ["shot", "walking"],
    ["object", 2], ["tap", "left"], ["frames", 1],
    ["move", 1205, 168], ["down", "left"], ["frames", 1], ["up", "left"], ["frames", 1], ["shot", "placing"],
    ["tile", 12, 10], ["frames", 1], ["down", "left"], ["frames", 1], ["up", "left"], ["frames", 1],
    ["frames", 200], ["shot", "building"],
    ["frames", 150], ["shot", "rising"],
    ["frames", 300], ["shot", "standing"],
  ];
  const want = simSession("session", steps);
  const page = await openPage(context, url, `clock=${clockStart}&step=${step}&paused`);
  const got = await pageSession(page, steps, want.points);
  for (const name of Object.keys(want.pictures)) compare(name, got[name], want.pictures[name]);
});

check("a bad pack dropped on the page shows the desktop's message; a good one plays", async ({ context, url }) => {
  const bad = packCopy("no-map", (dir) => fs.rmSync(path.join(dir, "Maps", "TestMap.map")));
  const simRun = runSim("", bad);
  const box = simRun.lines.find((l) => l.event === "message_box");
  if (!box) throw new Error("the runner showed no box for the bad pack");
  const page = await openPage(context, url, `clock=${clockStart}&step=${step}&paused`);
  await dropZip(page, "kaputt.zip", zipFolder(bad, "Mein Paket/"));
  await page.waitForFunction(() => window.kachelwerk.messages.length > 0, null, { timeout: 30000 });
  const shown = (await page.evaluate(() => window.kachelwerk.messages))[0];
  const desktop = (t) => t.replace(/\r\n?/g, "\n");
  if (shown.title !== box.title || shown.text !== desktop(box.text))
    throw new Error(`page box ${JSON.stringify(shown)} against the runner's ${JSON.stringify(box)}`);
  // OK ends it, as on the desktop; then the default pack, dropped, plays.
  await page.click("#box button");
  await page.waitForSelector("#ended", { state: "visible" });
  const good = packCopy("good", () => {});
  await dropZip(page, "gut.zip", zipFolder(good, ""));
  await page.waitForFunction(() => Module.ccall("kw_running", "number", [], []) === 1, null, { timeout: 30000 });
  const steps = [["frames", 1], ["shot", "first"]];
  const got = await pageSession(page, steps, []);
  compare("dropped", got.first, simSession("dropped", steps).pictures.first);
});

check("a damaged .zip gets the page's message and no crash", async ({ context, url }) => {
  const page = await openPage(context, url, `clock=${clockStart}&step=${step}&paused`);
  const good = zipFolder(packCopy("cut", () => {}), "");
  await dropZip(page, "halb.zip", good.subarray(0, good.length - 30));
  await page.waitForFunction(() => window.kachelwerk.messages.length > 0, null, { timeout: 30000 });
  const shown = (await page.evaluate(() => window.kachelwerk.messages))[0];
  if (shown.text !== "Die .zip-Datei ist beschädigt oder wird nicht unterstützt.") throw new Error(JSON.stringify(shown));
  if (page.problems.length) throw new Error(page.problems.join("; "));
});

check("Escape ends the program with the ended page, also as a tap between frames", async ({ context, url }) => {
  const page = await openPage(context, url, `clock=${clockStart}&step=${step}&paused`);
  await runFrames(page, 2);
  await page.keyboard.down("Escape");
  await page.keyboard.up("Escape");
  await runFrames(page, 1);
  await page.waitForSelector("#ended", { state: "visible", timeout: 10000 });
  const state = await page.evaluate(() => ({ status: window.kachelwerk.endedWith, running: Module.ccall("kw_running", "number", [], []), text: document.getElementById("ended").innerText }));
  if (state.status !== 0 || state.running !== 0 || !state.text.startsWith("Programm beendet")) throw new Error(JSON.stringify(state));
});

check("Enter offers ScreenShot.bmp for download, the frame as the runner shows it, kept in the user folder", async ({ context, url }) => {
  const want = simSession("screenshot", [["frames", 2], ["shot", "frame"]]);
  const page = await openPage(context, url, `clock=${clockStart}&step=${step}&paused`);
  await runFrames(page, 1);
  const download = page.waitForEvent("download", { timeout: 10000 });
  await page.keyboard.down("Enter");
  await page.keyboard.up("Enter");
  await runFrames(page, 1);
  const file = await download;
  if (file.suggestedFilename() !== "ScreenShot.bmp") throw new Error("offered as " + file.suggestedFilename());
  compare("screenshot", readBmp(fs.readFileSync(await file.path())), want.pictures.frame);
  // The program folder takes no writes in the page: the file is in the user folder, which the page keeps.
  const kept = await page.evaluate(() => Module.FS.analyzePath("/home/web_user/.local/share/kachelwerk/ScreenShot.bmp").exists);
  if (!kept) throw new Error("the screenshot is not in the user folder");
});

check("what the program keeps in its home folder is there again after a reload", async ({ context, url }) => {
  const page = await openPage(context, url, `clock=${clockStart}&step=${step}&paused`);
  await page.evaluate(() => Module.FS.writeFile("/home/web_user/probe.txt", "gespeichert"));
  await page.waitForTimeout(6000); // the page writes its storage out every 5 s
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.calledRun === true, null, { timeout: 30000 });
  const text = await page.evaluate(() => Module.FS.readFile("/home/web_user/probe.txt", { encoding: "utf8" }));
  if (text !== "gespeichert") throw new Error(`read back ${JSON.stringify(text)}`);
});

// --- run

const server = await serve(pageFolder);
const url = `http://127.0.0.1:${server.address().port}`;
const browser = await launchBrowser();
const context = browser.context;
let failed = 0;
for (const { name, fn } of checks) {
  const t0 = Date.now();
  try {
    await fn({ context, url });
    console.log(`ok      ${name} (${Date.now() - t0} ms)`);
  } catch (e) {
    ++failed;
    console.log(`FAILED  ${name}: ${e.message}`);
  }
  for (const page of opened.splice(0)) await page.close();
}
await browser.close();
server.close();
fs.rmSync(scratch, { recursive: true, force: true });
console.log(failed ? `${failed} of ${checks.length} browser checks failed` : `all ${checks.length} browser checks passed`);
process.exit(failed ? 1 : 0);
