// The page around the engine: the canvas, message boxes, the end of the
// program, the screenshot download and packs dropped onto the page (a
// folder, or a .zip of one). Loaded before kachelwerk_web.js, which reads
// the Module settings made here.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById("screen");
  const box = document.getElementById("box");
  const ended = document.getElementById("ended");
  const loading = document.getElementById("loading");
  const dropMark = document.getElementById("drop");

  // A fixed clock (?clock=MS&step=MS) and stepped frames (?paused) for tests.
  const args = [];
  if (params.has("clock")) args.push("--clock", String(parseInt(params.get("clock"), 10) >>> 0));
  if (params.has("step")) args.push("--step", String(parseInt(params.get("step"), 10) >>> 0));
  if (params.has("paused")) args.push("--paused");

  const page = {
    firstFrameAt: null, // performance.now() of the first picture shown
    messages: [],       // every box shown: {title, text}
    endedWith: null,    // the program's exit status once it ended
    drops: 0,
  };
  window.kachelwerk = page;

  let afterBox = null;
  box.querySelector("button").addEventListener("click", () => {
    box.hidden = true;
    const next = afterBox;
    afterBox = null;
    if (next) next();
  });

  function showBox(title, text, warning) {
    page.messages.push({ title, text });
    box.querySelector(".title").textContent = title;
    box.querySelector(".text").textContent = text;
    box.querySelector(".icon").hidden = !warning;
    box.hidden = false;
    box.querySelector("button").focus();
  }

  function showEnded() {
    canvas.hidden = true;
    ended.hidden = false;
  }

  const Module = {
    canvas,
    arguments: args,
    showMessage: showBox,
    programEnded(status) {
      page.endedWith = status;
      // After a box the end waits for OK, as the desktop's box does.
      if (!box.hidden) afterBox = showEnded;
      else showEnded();
    },
    offerDownload(path) {
      let bytes;
      try { bytes = Module.FS.readFile(path); } catch (e) { return; }
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "image/bmp" }));
      link.download = path.split("/").pop();
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    },
    onRuntimeInitialized() { loading.hidden = true; },
    // What the program keeps for the player (under its home folder: saves,
    // journals) lives in the browser's storage: read back before the start,
    // written out a few seconds after it changes and when the page is left.
    preRun: [() => {
      const FS = Module.FS, home = "/home/web_user";
      const IDBFS = FS.filesystems && FS.filesystems.IDBFS;
      if (!IDBFS || typeof indexedDB === "undefined") return;
      try { FS.mkdirTree(home); } catch (e) { /* there already */ }
      try { FS.mount(IDBFS, {}, home); } catch (e) { return; }
      // Written only when something changed here: writing makes the storage
      // equal to this page's files, which would undo what another page of the
      // game wrote meanwhile.
      const listing = (dir) => {
        let out = "";
        for (const name of FS.readdir(dir)) {
          if (name === "." || name === "..") continue;
          const at = dir + "/" + name, st = FS.stat(at);
          out += at + ":" + st.size + ":" + st.mtime.getTime() + "\n";
          if (FS.isDir(st.mode)) out += listing(at);
        }
        return out;
      };
      let writing = false, written = null;
      const keep = () => {
        let now;
        try { now = listing(home); } catch (e) { return; }
        if (writing || now === written) return;
        writing = true;
        FS.syncfs(false, (e) => { writing = false; if (!e) written = now; });
      };
      Module.addRunDependency("storage");
      FS.syncfs(true, () => {
        try { written = listing(home); } catch (e) { /* read again at the next write */ }
        Module.removeRunDependency("storage");
      });
      setInterval(keep, 5000);
      addEventListener("pagehide", keep);
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
  window.Module = Module;

  // The first picture on the canvas: start-up time.
  const firstFrame = () => {
    if (page.firstFrameAt === null && Module.calledRun && Module.ccall("kw_frames_run", "number", [], []) > 0)
      page.firstFrameAt = performance.now();
    if (page.firstFrameAt === null) requestAnimationFrame(firstFrame);
  };
  requestAnimationFrame(firstFrame);

  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // --- packs dropped onto the page
  const limits = {
    files: 20000,               // files in one pack
    depth: 16,                  // folders within folders
    bytes: 512 * 1024 * 1024,   // all files together, unpacked
    zipBytes: 512 * 1024 * 1024 // the .zip itself
  };
  const error = (text) => Object.assign(new Error(text), { forPlayer: true });

  // Files of a dropped folder, as [path, File], walked breadth-first.
  async function folderFiles(root) {
    const out = [];
    const queue = [[root, 0]];
    while (queue.length) {
      const [dir, depth] = queue.shift();
      if (depth > limits.depth) throw error("Der Ordner ist zu tief verschachtelt.");
      const reader = dir.createReader();
      for (;;) {
        const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
        if (!batch.length) break;
        for (const entry of batch) {
          if (entry.isDirectory) queue.push([entry, depth + 1]);
          else if (entry.isFile) {
            if (out.length >= limits.files) throw error("Das Paket hat zu viele Dateien.");
            out.push([entry.fullPath.replace(/^\/+/, ""), await new Promise((ok, fail) => entry.file(ok, fail))]);
          }
        }
      }
    }
    return out;
  }

  // A safe relative path: no empty, "." or ".." parts, no absolute start.
  function cleanPath(name) {
    const parts = name.replace(/\\/g, "/").split("/").filter((p) => p !== "");
    if (!parts.length || parts.some((p) => p === "." || p === "..")) return null;
    return parts.join("/");
  }

  // Reads a .zip held in an ArrayBuffer: stored and deflated entries, as
  // [path, Uint8Array]. Every size is checked against the file and the caps
  // before anything is unpacked.
  async function zipFiles(buffer) {
    const bytes = new Uint8Array(buffer);
    const view = new DataView(buffer);
    const u16 = (at) => view.getUint16(at, true);
    const u32 = (at) => view.getUint32(at, true);
    const bad = () => error("Die .zip-Datei ist beschädigt oder wird nicht unterstützt.");
    // The end record: within the last 64 KiB + 22 bytes.
    let end = -1;
    for (let at = bytes.length - 22; at >= 0 && at >= bytes.length - 65557; --at)
      if (u32(at) === 0x06054b50) { end = at; break; }
    if (end < 0) throw bad();
    const count = u16(end + 10);
    const dirSize = u32(end + 12), dirAt = u32(end + 16);
    if (count === 0xffff || dirAt === 0xffffffff || dirAt + dirSize > end) throw bad();
    if (count > limits.files) throw error("Das Paket hat zu viele Dateien.");
    const entries = [];
    let total = 0;
    for (let i = 0, at = dirAt; i < count; ++i) {
      if (at + 46 > end || u32(at) !== 0x02014b50) throw bad();
      const flags = u16(at + 8), method = u16(at + 10);
      const packed = u32(at + 20), size = u32(at + 24);
      const nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
      const local = u32(at + 42);
      if (at + 46 + nameLength > end) throw bad();
      const rawName = bytes.subarray(at + 46, at + 46 + nameLength);
      const name = new TextDecoder(flags & 0x800 ? "utf-8" : "windows-1252").decode(rawName);
      at += 46 + nameLength + extra + comment;
      if (name.endsWith("/")) continue; // a folder
      if (flags & 1) throw error("Verschlüsselte .zip-Dateien werden nicht unterstützt.");
      if ((method !== 0 && method !== 8) || packed === 0xffffffff || size === 0xffffffff) throw bad();
      if (method === 0 && packed !== size) throw bad();
      const path = cleanPath(name);
      if (!path) throw bad();
      total += size;
      if (total > limits.bytes) throw error("Das Paket ist zu groß.");
      if (local + 30 > bytes.length || u32(local) !== 0x04034b50) throw bad();
      const dataAt = local + 30 + u16(local + 26) + u16(local + 28);
      if (dataAt + packed > bytes.length) throw bad();
      entries.push({ path, method, size, data: bytes.subarray(dataAt, dataAt + packed) });
    }
    const out = [];
    for (const e of entries) out.push([e.path, e.method === 0 ? e.data : await inflate(e.data, e.size)]);
    return out;
  }

  // Unpacks deflated data that must come to exactly size bytes; stops as
  // soon as it grows past them.
  async function inflate(data, size) {
    const stream = new Blob([data]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    const reader = stream.getReader();
    const out = new Uint8Array(size);
    let have = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        if (have + value.length > size) throw new Error("longer than its size");
        out.set(value, have);
        have += value.length;
      }
    } catch (e) {
      reader.cancel().catch(() => {});
      throw error("Die .zip-Datei ist beschädigt oder wird nicht unterstützt.");
    }
    if (have !== size) throw error("Die .zip-Datei ist beschädigt oder wird nicht unterstützt.");
    return out;
  }

  // The pack's folder: the one folder that holds everything, when there is
  // such a single folder, else the top of what was dropped.
  function packRoot(paths) {
    const tops = new Set(paths.map((p) => p.split("/")[0]));
    const onlyFolder = tops.size === 1 && paths.every((p) => p.includes("/"));
    return onlyFolder ? [...tops][0] : "";
  }

  async function droppedFiles(dataTransfer) {
    const items = [...(dataTransfer.items || [])].filter((i) => i.kind === "file");
    if (items.length !== 1) throw error("Bitte genau einen Ordner oder eine .zip-Datei ablegen.");
    const entry = items[0].webkitGetAsEntry ? items[0].webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) {
      const files = await folderFiles(entry);
      let total = 0;
      const out = [];
      for (const [path, file] of files) {
        total += file.size;
        if (total > limits.bytes) throw error("Das Paket ist zu groß.");
        const clean = cleanPath(path);
        if (clean) out.push([clean, new Uint8Array(await file.arrayBuffer())]);
      }
      return out;
    }
    const file = items[0].getAsFile();
    if (!file || !/\.zip$/i.test(file.name)) throw error("Bitte einen Paket-Ordner oder eine .zip-Datei ablegen.");
    if (file.size > limits.zipBytes) throw error("Das Paket ist zu groß.");
    return zipFiles(await file.arrayBuffer());
  }

  async function playDropped(dataTransfer) {
    let files;
    try {
      files = await droppedFiles(dataTransfer);
    } catch (e) {
      showBox("Fehler", e.forPlayer ? e.message : "Das Paket konnte nicht gelesen werden.", true);
      return;
    }
    const FS = Module.FS;
    const folder = "/drop/" + ++page.drops;
    for (const [path, bytes] of files) {
      const at = folder + "/" + path;
      FS.mkdirTree(at.slice(0, at.lastIndexOf("/")));
      FS.writeFile(at, bytes);
    }
    const root = packRoot(files.map(([p]) => p));
    box.hidden = true;
    ended.hidden = true;
    canvas.hidden = false;
    page.endedWith = null;
    Module.ccall("kw_play_pack", "number", ["string"], [root ? folder + "/" + root : folder]);
    // The pack played before is not needed any more.
    if (page.drops > 1) removeTree(FS, "/drop/" + (page.drops - 1));
  }

  function removeTree(FS, dir) {
    let names;
    try { names = FS.readdir(dir); } catch (e) { return; }
    for (const name of names) {
      if (name === "." || name === "..") continue;
      const at = dir + "/" + name;
      if (FS.isDir(FS.stat(at).mode)) removeTree(FS, at);
      else FS.unlink(at);
    }
    FS.rmdir(dir);
  }
  page.playDropped = playDropped;

  window.addEventListener("dragover", (e) => { e.preventDefault(); dropMark.hidden = false; });
  window.addEventListener("dragleave", () => { dropMark.hidden = true; });
  window.addEventListener("drop", (e) => {
    e.preventDefault();
    dropMark.hidden = true;
    if (Module.FS) playDropped(e.dataTransfer);
  });
})();
