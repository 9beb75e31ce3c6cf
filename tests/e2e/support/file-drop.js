// Drops files on a window the way a file manager does: as the source side of
// the X drag-and-drop protocol (XDND), offering the files as text/uri-list
// and handing the list over when the window asks for it. The app receives
// an ordinary drop from another program, through the same code a person's
// drag takes.
import { pathToFileURL } from 'node:url';

import { ask, connect, windowsOf } from './x11-windows.js';

const XDND_VERSION = 5;
const ACCEPTED = 1;
const ATOM_NAMES = [
  'XdndAware',
  'XdndSelection',
  'XdndEnter',
  'XdndPosition',
  'XdndStatus',
  'XdndDrop',
  'XdndLeave',
  'XdndFinished',
  'XdndActionCopy',
  'text/uri-list',
  'TARGETS',
];

async function internAtoms(X) {
  const values = await Promise.all(ATOM_NAMES.map((name) => ask(X, 'InternAtom', false, name)));
  return Object.fromEntries(ATOM_NAMES.map((name, i) => [name, values[i]]));
}

// Messages of the protocol that arrive at the source window, and requests
// for the dragged data, answered from `uriList`.
function serveDrag(X, source, atoms, uriList) {
  const waiting = [];
  const received = [];
  X.on('event', (event) => {
    if (event.name === 'SelectionRequest' && event.selection === atoms.XdndSelection) {
      answerSelectionRequest(X, event, atoms, uriList);
    } else if (event.name === 'ClientMessage' && event.wid === source) {
      const match = waiting.findIndex((w) => w.type === event.message_type);
      if (match >= 0) waiting.splice(match, 1)[0].resolve(event.data);
      else received.push(event);
    }
  });
  return (type, timeoutMs = 5000) => {
    const early = received.findIndex((e) => e.message_type === type);
    if (early >= 0) return Promise.resolve(received.splice(early, 1)[0].data);
    return new Promise((resolve, reject) => {
      const entry = { type, resolve };
      waiting.push(entry);
      setTimeout(() => {
        const index = waiting.indexOf(entry);
        if (index < 0) return;
        waiting.splice(index, 1);
        reject(new Error(`no ${ATOM_NAMES.find((n) => atoms[n] === type)} from the drop target`));
      }, timeoutMs);
    });
  };
}

function answerSelectionRequest(X, request, atoms, uriList) {
  let property = request.property || request.target;
  if (request.target === atoms['text/uri-list']) {
    X.ChangeProperty(0, request.requestor, property, atoms['text/uri-list'], 8, Buffer.from(uriList));
  } else if (request.target === atoms.TARGETS) {
    X.ChangeProperty(0, request.requestor, property, X.atoms.ATOM, 32, [atoms.TARGETS, atoms['text/uri-list']]);
  } else {
    property = 0;
  }
  X.SendEvent(request.requestor, false, 0, {
    name: 'SelectionNotify',
    time: request.time,
    requestor: request.requestor,
    selection: request.selection,
    target: request.target,
    property,
  });
}

// Drags `paths` from outside onto the middle of the viewable window of `pid`
// that `pick` chooses, and releases them there. Resolves once the window says
// it has finished with the drop, to whether it accepted it.
export function dropFiles(pid, pick, paths) {
  return dropUris(pid, pick, paths.map((path) => pathToFileURL(path).href));
}

// The same with any addresses, such as a file manager's smb:// or a
// browser's https:// ones; `at` is a point in the window, its middle when left out.
export async function dropUris(pid, pick, uris, at = null) {
  const display = await connect();
  const X = display.client;
  const root = display.screen[0].root;
  try {
    const target = (await windowsOf(X, root, pid)).find(pick);
    if (!target) throw new Error('no window to drop on');
    const atoms = await internAtoms(X);
    const aware = await ask(X, 'GetProperty', 0, target.window, atoms.XdndAware, X.atoms.ATOM, 0, 1);
    if (aware.data.length < 4) throw new Error('the window takes no drops');

    const geometry = await ask(X, 'GetGeometry', target.window);
    const origin = await ask(X, 'TranslateCoordinates', target.window, root, 0, 0);
    const x = origin.destX + Math.floor(at ? at.x : geometry.width / 2);
    const y = origin.destY + Math.floor(at ? at.y : geometry.height / 2);

    const source = X.AllocID();
    X.CreateWindow(source, root, -10, -10, 1, 1, 0, 0, 0, 0, {});
    const uriList = uris.map((uri) => `${uri}\r\n`).join('');
    const nextMessage = serveDrag(X, source, atoms, uriList);
    X.SetSelectionOwner(source, atoms.XdndSelection, 0);

    const send = (type, data) => X.SendClientMessage(target.window, target.window, type, 32, data, 0);
    send(atoms.XdndEnter, [source, (XDND_VERSION << 24) >>> 0, atoms['text/uri-list'], 0, 0]);
    send(atoms.XdndPosition, [source, 0, ((x << 16) | y) >>> 0, 0, atoms.XdndActionCopy]);
    const status = await nextMessage(atoms.XdndStatus);
    if (!(status[1] & ACCEPTED)) {
      send(atoms.XdndLeave, [source, 0, 0, 0, 0]);
      return false;
    }
    send(atoms.XdndDrop, [source, 0, 0, 0, 0]);
    const finished = await nextMessage(atoms.XdndFinished);
    X.DestroyWindow(source);
    return Boolean(finished[1] & ACCEPTED);
  } finally {
    await X.sync?.();
    X.terminate();
  }
}
