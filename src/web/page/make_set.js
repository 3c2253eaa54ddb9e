// "Make a set": a folder of PNG pictures and act manifests (what
// `game15 new-set` writes, or a set of your own), chosen or dropped on the
// button, is built in the page by game15 build-set's own code compiled into
// the module, and played. What the tool says is shown; the eight files it
// made are offered as one zip. A folder that does not build leaves the run
// going as it was.
//
// The folder goes into the module's file system under /makers/N/NAME; the
// build runs there as `game15 build-set NAME NAME-data` would in the
// folder above NAME, so that its messages are the tool's, word for word.
'use strict';

const I3MakeSet = (() => {
  const $ = id => document.getElementById(id);
  const bar = $('makers-bar');
  const note = $('makers-note');
  // The files build-set reads: pictures, manifests and sheets.
  const SOURCE = /\.(png|toml|json)$/i;
  const MAX_BYTES = 64 << 20;

  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'make-set';
  button.textContent = 'Make a set';
  button.title = 'Build a set from a folder of PNGs and manifests (choose it, or drop it here)';
  const zipButton = document.createElement('button');
  zipButton.type = 'button';
  zipButton.id = 'set-zip';
  zipButton.textContent = 'Download set';
  zipButton.hidden = true;
  const input = document.createElement('input');
  input.type = 'file';
  input.id = 'set-folder';
  input.webkitdirectory = true;
  input.hidden = true;
  bar.append(button, zipButton, input);
  const log = document.createElement('pre');
  log.id = 'set-log';
  log.setAttribute('aria-label', 'What game15 build-set said');
  log.hidden = true;
  note.after(log);

  let builds = 0;
  let built = null; // { name, files: [[name, bytes]] }

  const tell = text => { note.textContent = text; };
  const ready = () => typeof Module === 'object' && Module._makers_build_set !== undefined &&
                      Module.FS !== undefined && document.body.dataset.state !== 'loading';

  function show(text) {
    log.textContent = text;
    log.hidden = text === '';
  }

  // The folder of the set: the shallowest that holds back.png or a
  // manifest. Returns its path ('' for the top) or null.
  function rootOf(entries) {
    let best = null;
    for (const { path } of entries) {
      const parts = path.split('/');
      const base = parts[parts.length - 1].toLowerCase();
      if (base !== 'back.png' && !/\.(toml|json)$/.test(base)) continue;
      const dir = parts.slice(0, -1).join('/');
      const depth = parts.length;
      if (best === null || depth < best.depth || (depth === best.depth && dir < best.dir))
        best = { dir, depth };
    }
    return best === null ? null : best.dir;
  }

  function removeTree(FS, path) {
    if (!FS.analyzePath(path).exists) return;
    for (const name of FS.readdir(path)) {
      if (name === '.' || name === '..') continue;
      const p = `${path}/${name}`;
      if (FS.isDir(FS.stat(p).mode)) removeTree(FS, p);
      else FS.unlink(p);
    }
    FS.rmdir(path);
  }

  function mkdirs(FS, path) {
    let at = '';
    for (const part of path.split('/').filter(Boolean)) {
      at += '/' + part;
      if (!FS.analyzePath(at).exists) FS.mkdir(at);
    }
  }

  function setBuffer(which, text) {
    const bytes = new TextEncoder().encode(text);
    const ptr = Module._makers_buffer(which, bytes.length);
    Module.HEAPU8.set(bytes, ptr);
  }

  function buildText() {
    const ptr = Module._makers_build_text();
    return new TextDecoder().decode(Module.HEAPU8.slice(ptr, ptr + Module._makers_build_size()));
  }

  // Builds and plays the set among `entries` ({file, path}); gives the
  // build's exit status (or null when nothing was built).
  async function makeSet(entries) {
    if (!ready()) {
      tell('The page is still loading the demo; try again in a moment.');
      return null;
    }
    const root = rootOf(entries);
    if (root === null) {
      tell('No back.png and no manifest (.toml, .json) among what was given: a set is a folder ' +
           'such as game15 new-set writes. Nothing changed.');
      return null;
    }
    const name = root === '' ? 'set' : root.split('/').pop();
    const prefix = root === '' ? '' : root + '/';
    // Only plain relative names: no part may be empty, "." or "..", so that
    // nothing lands outside the set's own folder.
    const plain = rel => rel.split('/').every(part => part !== '' && part !== '.' && part !== '..');
    const files = entries.filter(({ path }) => path.startsWith(prefix) &&
                                               plain(path.slice(prefix.length)) &&
                                               SOURCE.test(path.slice(prefix.length)));
    const total = files.reduce((n, { file }) => n + file.size, 0);
    if (total > MAX_BYTES) {
      tell(`The pictures and manifests in ${name} come to ${total} bytes, more than the ` +
           `${MAX_BYTES >> 20} MiB a set is read in; nothing changed.`);
      return null;
    }
    const build = ++builds;
    let contents;
    try {
      contents = await Promise.all(files.map(async ({ file, path }) =>
        [path.slice(prefix.length), new Uint8Array(await file.arrayBuffer())]));
    } catch (e) {
      tell(`Could not read your files (${e.message}); nothing changed.`);
      return null;
    }
    if (build !== builds) return null; // a later choice wins
    const FS = Module.FS;
    const work = `/makers/${build}`;
    removeTree(FS, '/makers'); // the folders of earlier builds
    mkdirs(FS, `${work}/${name}`);
    for (const [rel, bytes] of contents) {
      const at = `${work}/${name}/${rel}`;
      mkdirs(FS, at.slice(0, at.lastIndexOf('/')));
      FS.writeFile(at, bytes);
    }
    setBuffer(0, work);
    setBuffer(1, name);
    const status = Module._makers_build_set();
    show(buildText());
    if (status !== 0) {
      // The last good set is not this folder's: nothing to download.
      built = null;
      zipButton.hidden = true;
      tell(`${name} could not be built (what game15 build-set says is below); the run goes on ` +
           'as it was.');
      return status;
    }
    const out = `${work}/${name}-data`;
    built = { name, files: I3.DATA_FILES.map(f => [f, FS.readFile(`${out}/${f}`)]) };
    zipButton.hidden = false;
    I3.installData(built.files);
    I3.restart();
    tell(`Built ${name} with game15 build-set and playing it from the start; Download set ` +
         `gives its eight files as ${name}-data.zip.`);
    return status;
  }

  // --- a zip of the built files (stored, as they are) ------------------------

  const CRC_TABLE = (() => {
    const t = new Uint32Array(256);
    for (let i = 0; i < 256; ++i) {
      let c = i;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      t[i] = c >>> 0;
    }
    return t;
  })();

  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  // A zip of [name, bytes] pairs, stored, dated 1980-01-01 so that the same
  // set gives the same zip.
  function zip(files) {
    const parts = [];
    const central = [];
    let offset = 0;
    for (const [name, bytes] of files) {
      const nameBytes = new TextEncoder().encode(name);
      const crc = crc32(bytes);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 10, true); // version needed: 1.0
      local.setUint16(10, 0, true); // time
      local.setUint16(12, (0 << 9) | (1 << 5) | 1, true); // 1980-01-01
      local.setUint32(14, crc, true);
      local.setUint32(18, bytes.length, true);
      local.setUint32(22, bytes.length, true);
      local.setUint16(26, nameBytes.length, true);
      parts.push(new Uint8Array(local.buffer), nameBytes, bytes);
      const entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, 20, true);
      entry.setUint16(6, 10, true);
      entry.setUint16(14, (0 << 9) | (1 << 5) | 1, true);
      entry.setUint32(16, crc, true);
      entry.setUint32(20, bytes.length, true);
      entry.setUint32(24, bytes.length, true);
      entry.setUint16(28, nameBytes.length, true);
      entry.setUint32(42, offset, true);
      central.push(new Uint8Array(entry.buffer), nameBytes);
      offset += 30 + nameBytes.length + bytes.length;
    }
    const size = central.reduce((n, p) => n + p.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, size, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, new Uint8Array(end.buffer)],
                    { type: 'application/zip' });
  }

  // --- the controls ------------------------------------------------------------

  // Clicked with a pointer a button gives the keys back to the demo;
  // activated from the keyboard it keeps the focus.
  button.addEventListener('click', e => {
    input.click();
    if (e.detail > 0) button.blur();
  });
  input.addEventListener('change', () => {
    const entries = Array.from(input.files,
                               file => ({ file, path: file.webkitRelativePath || file.name }));
    input.value = '';
    if (entries.length) makeSet(entries);
  });
  zipButton.addEventListener('click', e => {
    if (e.detail > 0) zipButton.blur();
    if (!built) return;
    I3Makers.download(zip(built.files), `${built.name}-data.zip`);
    tell(`${built.name}-data.zip holds back.pcx and the seven acts, as game15 build-set ` +
         `${built.name} ${built.name}-data makes them.`);
  });

  // A drop on the button is a set to build (anywhere else on the page, the
  // finished files to play, as before).
  button.addEventListener('dragover', e => {
    e.preventDefault();
    e.stopPropagation();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    button.classList.add('dropping');
  });
  button.addEventListener('dragleave', () => button.classList.remove('dropping'));
  button.addEventListener('drop', async e => {
    e.preventDefault();
    e.stopPropagation();
    button.classList.remove('dropping');
    document.body.classList.remove('dropping');
    let entries;
    try {
      entries = await I3Makers.droppedEntries(e.dataTransfer);
    } catch (err) {
      tell(`Could not read what was dropped (${err.message}); nothing changed.`);
      return;
    }
    makeSet(entries);
  });

  return { makeSet, zip, get builds() { return builds; } };
})();
