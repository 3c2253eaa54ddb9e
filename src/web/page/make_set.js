// "Make a set": a folder of PNG pictures and act manifests (what
// `game15 new-set` writes, or a set of your own), chosen or dropped on the
// button, is built by game15 build-set's own code and played. What the tool
// says is shown; the eight files it made are offered as one zip. A folder
// that does not build leaves the run going as it was.
//
// The build runs in the studio (studio-worker.js), a module of its own in a
// Worker, fetched the first time a set is made: the page's own run goes on
// meanwhile, a progress line says how far it is, and Cancel ends it. The
// studio sees only the set's files, in a folder NAME (and the palette file
// chosen, beside it), and builds as `game15 build-set NAME NAME-data` would
// in the folder above NAME, so that its messages are the tool's, word for
// word. Palette chooses a PCX or an indexed PNG whose colours the set is
// put on (build-set's --palette) until No palette takes it away.
'use strict';

const I3MakeSet = (() => {
  const $ = id => document.getElementById(id);
  const bar = $('makers-bar');
  const note = $('makers-note');
  // The files build-set reads: pictures, manifests and sheets.
  const SOURCE = /\.(png|toml|json)$/i;
  const MAX_BYTES = 64 << 20;
  const MAX_PALETTE_BYTES = 16 << 20;
  // What a set folder holds by name: its background and the acts' manifests.
  // (An act's manifest is named for the act or for its ACT file.)
  const ACT_FILES = I3.DATA_FILES.filter(f => f.endsWith('.act')).map(f => f.slice(0, -4));
  const SET_NAMES = new Set(['back.png', ...['idle', 'jump', 'walk', 'flykick', 'punch', 'opening',
                                             'ending', ...ACT_FILES]
    .flatMap(n => [`${n}.toml`, `${n}.json`])]);

  // A button of the bar, and a hidden file input behind one.
  const barButton = (id, text, title, hidden = false) =>
    I3.el('button', { type: 'button', id, text, ...(title ? { title } : {}),
                      ...(hidden ? { hidden: '' } : {}) });
  const fileInput = (id, props) => I3.el('input', { type: 'file', id, hidden: '', ...props });
  const button = barButton('make-set', 'Make a set',
                           'Build a set from a folder of PNGs and manifests (choose it, or drop it here)');
  const zipButton = barButton('set-zip', 'Download set', '', true);
  const input = fileInput('set-folder', { webkitdirectory: '' });
  const paletteButton = barButton('set-palette', 'Palette',
                                  'Put the next sets on the colours of a PCX or an indexed PNG');
  const noPaletteButton = barButton('set-no-palette', 'No palette',
                                    'Have one palette made for each set again', true);
  const paletteInput = fileInput('set-palette-file', { accept: '.pcx,.png,image/png' });
  bar.append(button, paletteButton, noPaletteButton, zipButton, input, paletteInput);
  const log = document.createElement('pre');
  log.id = 'set-log';
  log.setAttribute('aria-label', 'What game15 build-set said');
  log.hidden = true;
  // How far a build is, and its Cancel.
  const progressText = document.createElement('span');
  progressText.id = 'set-progress-text';
  const progressBar = document.createElement('progress');
  progressBar.id = 'set-progress-bar';
  progressBar.setAttribute('aria-labelledby', 'set-progress-text');
  const cancelButton = document.createElement('button');
  cancelButton.type = 'button';
  cancelButton.id = 'set-cancel';
  cancelButton.textContent = 'Cancel';
  cancelButton.title = 'Stop making the set; the run goes on as it was';
  const progress = document.createElement('p');
  progress.id = 'set-progress';
  progress.hidden = true;
  progress.append(progressBar, progressText, cancelButton);
  note.after(progress, log);

  let builds = 0;
  let built = null; // { name, files: [[name, bytes]] }
  let palette = null; // { name, bytes }: the chosen palette file
  let studio = null; // the studio's Worker, once asked for
  let studioBig = false; // its memory grew large (a big sheet)
  let building = null; // { build, name, finish(status) } while a build runs

  const tell = text => { note.textContent = text; };
  const ready = () => typeof Module === 'object' && Module.FS !== undefined &&
                      document.body.dataset.state !== 'loading';

  function show(text) {
    log.textContent = text;
    log.hidden = text === '';
  }

  // The folder of the set: the one that holds the most of a set's files by
  // their names (back.png, idle.toml, z1.json ...), the shallowest of
  // those that hold as many; without any, the shallowest that holds a
  // manifest-like file outside hidden folders (.vscode/ ...), so that a
  // misspelt set is still built and told what is wrong. Returns
  // { dir ('' for the top), held } or null.
  function rootOf(entries) {
    const folders = new Map();
    for (const { path } of entries) {
      const parts = path.split('/');
      const base = parts[parts.length - 1].toLowerCase();
      const dir = parts.slice(0, -1).join('/');
      const f = folders.get(dir) || { dir, depth: parts.length, held: 0, back: false, acts: 0,
                                      manifests: 0 };
      if (SET_NAMES.has(base)) {
        ++f.held;
        if (base === 'back.png') f.back = true;
        else ++f.acts;
      }
      if (/\.(toml|json)$/.test(base) && !parts.slice(0, -1).some(p => p.startsWith('.')))
        ++f.manifests;
      folders.set(dir, f);
    }
    let best = null;
    const better = (f, key) => best === null || f[key] > best[key] ||
      (f[key] === best[key] && (f.depth < best.depth || (f.depth === best.depth && f.dir < best.dir)));
    for (const f of folders.values()) if (f.held > 0 && better(f, 'held')) best = f;
    if (best !== null) return best;
    for (const f of folders.values())
      if (f.manifests > 0 && (best === null || f.depth < best.depth ||
                              (f.depth === best.depth && f.dir < best.dir))) best = f;
    return best;
  }

  const KB = n => `${Math.round(n / 1024)} KB`;

  // The progress line, written at most once a display frame however fast
  // the studio's words come.
  let shown = null;
  let drawing = 0;
  function showProgress(text, value, max) {
    shown = { text, value, max };
    progress.hidden = false;
    if (!drawing) drawing = requestAnimationFrame(drawProgress);
  }
  function drawProgress() {
    drawing = 0;
    if (!shown) return;
    const { text, value, max } = shown;
    progressText.textContent = text;
    if (max > 0) {
      progressBar.max = max;
      progressBar.value = Math.min(value, max);
    } else {
      progressBar.removeAttribute('value'); // indeterminate
    }
  }
  function hideProgress() {
    shown = null;
    progress.hidden = true;
  }

  // The studio's Worker, made when first needed (and again after a Cancel).
  function studioWorker() {
    if (studio) return studio;
    studio = new Worker('studio-worker.js');
    studio.onmessage = e => {
      const m = e.data;
      if (!building) return;
      if (m.type === 'loading') {
        showProgress(m.total ? `Loading the studio: ${KB(m.got)} of ${KB(m.total)}`
                             : `Loading the studio: ${KB(m.got)}`, m.got, m.total);
      } else if (m.type === 'read') {
        building.read += 1;
        building.lastRead = m.path;
        showProgress(`Making ${building.name}: ${Math.min(building.read, building.count)} of ` +
                     `${building.count} files read (${m.path})`, building.read, building.count);
      } else if (m.type === 'done') {
        studioBig = m.big;
        building.finish(m);
      } else if (m.type === 'error') {
        // A studio that failed may not have come up at all: the next build
        // has a fresh one.
        endStudio();
        building.fail(m.message);
      }
    };
    studio.onerror = e => {
      e.preventDefault();
      const was = building;
      endStudio();
      // The worker's own script, or studio.js, did not load (the browser's
      // words for it are long and say no more).
      if (was) was.fail('the studio could not be loaded (studio.js)');
    };
    return studio;
  }

  function endStudio() {
    if (studio) studio.terminate();
    studio = null;
    studioBig = false;
  }

  // A studio that a build left holding much memory is ended once the page
  // is hidden: ending a worker costs the page's thread a pause that grows
  // with the worker's memory (tens of milliseconds for a few hundred MiB),
  // which nobody sees then. Until then it is kept, for the next set.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && studioBig && !building) endStudio();
  });

  // Ends the build going on, if any: its worker with it.
  function cancel() {
    if (!building) return false;
    const was = building;
    endStudio();
    was.finish(null);
    return true;
  }

  // Runs the studio on one set; resolves to the worker's { status, text,
  // files }, or null when cancelled.
  function runStudio(build, name, contents) {
    return new Promise((resolve, reject) => {
      const worker = studioWorker();
      const done = () => {
        building = null;
        hideProgress();
      };
      building = {
        build, name, read: 0, count: contents.length, lastRead: null,
        finish: result => { done(); resolve(result); },
        fail: message => { done(); reject(new Error(message)); },
      };
      showProgress(`Making ${name}: starting the studio`, 0, 0);
      // The palette file goes beside the set: never the set's own name, nor
      // a name build-set reads as an option or standard input.
      const pal = palette && {
        name: palette.name === name || /^[-.]/.test(palette.name) ? `palette-${palette.name}`
                                                                  : palette.name,
        bytes: palette.bytes.slice(),
      };
      worker.postMessage({ name, files: contents, palette: pal },
                         contents.map(([, bytes]) => bytes.buffer));
    });
  }

  // Builds and plays the set among `entries` ({file, path}); gives the
  // build's exit status (or null when nothing was built).
  async function makeSet(entries) {
    if (!ready()) {
      tell('The page is still loading the demo; try again in a moment.');
      return null;
    }
    const found = rootOf(entries);
    if (found === null) {
      tell('No back.png and no manifest (.toml, .json) among what was given: a set is a folder ' +
           'such as game15 new-set writes. Nothing changed.');
      return null;
    }
    const root = found.dir;
    const shown = root === '' ? 'the folder given' : root;
    const acts = `${found.acts} act manifest${found.acts === 1 ? '' : 's'}`;
    const held = found.held === 0 ? 'no back.png and no act manifest by its name'
      : found.back && found.acts > 0 ? `back.png and ${acts}` : found.back ? 'back.png' : acts;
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
    cancel(); // a build still going on gives way to this one
    tell(`Making ${shown} with game15 build-set; the run goes on meanwhile.`);
    let result;
    try {
      result = await runStudio(build, name, contents);
    } catch (e) {
      tell(`${shown} could not be built: ${e.message}; the run goes on as it was.`);
      return null;
    }
    if (result === null) {
      if (build === builds)
        tell(`Make a set was cancelled: ${shown} was not built; the run goes on as it was.`);
      return null;
    }
    const { status, text } = result;
    show(text);
    if (status !== 0) {
      // What plays is the last set built, but Download set would now seem
      // to offer this one.
      built = null;
      zipButton.hidden = true;
      tell(`${shown} could not be built (what game15 build-set says is below); the run goes on ` +
           'as it was.');
      return status;
    }
    const made = new Map(result.files);
    const missing = I3.DATA_FILES.filter(f => !made.has(f));
    if (missing.length) {
      tell(`${name} could not be built: the studio gave no ${missing.join(', ')}; the run goes ` +
           'on as it was.');
      return null;
    }
    built = { name, files: I3.DATA_FILES.map(f => [f, made.get(f)]) };
    zipButton.hidden = false;
    I3.installData(built.files);
    I3.restart();
    tell(`Built ${shown}, the folder holding ${held}, with game15 build-set` +
         (palette ? ` on the palette of ${palette.name}` : '') + ', and playing it from the ' +
         `start; Download set gives its eight files as ${name}-data.zip.`);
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
  cancelButton.addEventListener('click', cancel);
  input.addEventListener('change', () => {
    const entries = Array.from(input.files,
                               file => ({ file, path: file.webkitRelativePath || file.name }));
    input.value = '';
    if (entries.length) makeSet(entries);
  });
  paletteButton.addEventListener('click', e => {
    paletteInput.click();
    if (e.detail > 0) paletteButton.blur();
  });
  paletteInput.addEventListener('change', async () => {
    const file = paletteInput.files[0];
    paletteInput.value = '';
    if (!file) return;
    try {
      const bytes = await I3.readFileBounded(
        file, MAX_PALETTE_BYTES,
        () => new Error(`it is larger than the ${MAX_PALETTE_BYTES >> 20} MiB a palette is read in`));
      palette = { name: file.name.replace(/[/\\]/g, '_'), bytes };
    } catch (e) {
      tell(`Could not read ${file.name} (${e.message}); the palette is as it was.`);
      return;
    }
    paletteButton.textContent = `Palette: ${palette.name}`;
    noPaletteButton.hidden = false;
    tell(`The next set is made on the palette of ${palette.name} (as game15 build-set ` +
         '--palette does); No palette takes it away.');
  });
  noPaletteButton.addEventListener('click', () => {
    palette = null;
    paletteButton.textContent = 'Palette';
    noPaletteButton.hidden = true;
    paletteButton.focus();
    tell('The next set gets one palette made for it.');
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

  return { makeSet, cancel, zip, get builds() { return builds; },
           get building() { return building !== null; },
           get lastRead() { return building && building.lastRead; } };
})();
