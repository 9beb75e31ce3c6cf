// Talks to the X server the way a window manager or another desktop program
// would. Xvfb runs no window manager and no file manager, so the tests stand
// in for them.
import x11 from 'x11';

const VIEWABLE = 2;

export function ask(X, request, ...args) {
  return new Promise((resolve, reject) => {
    X[request](...args, (error, value) => (error ? reject(error) : resolve(value)));
  });
}

// `display` is an X display name such as ":5"; without it, $DISPLAY.
export function connect(display) {
  return new Promise((resolve, reject) => {
    const client = x11.createClient({ display }, (error, connected) => {
      if (error) return reject(error);
      // The library starts every client on one shared table of atoms and
      // adds what each one interns to it. An X server forgets its atoms when
      // its last client leaves, so a later client would send a stale number
      // for a name an earlier one interned: each gets a table of its own.
      connected.client.atoms = { ...connected.client.atoms };
      return resolve(connected);
    });
    client.on('error', reject);
  });
}

async function textProperty(X, window, atom) {
  const property = await ask(X, 'GetProperty', 0, window, atom, 0, 0, 256);
  return property.data.toString('utf8');
}

// The viewable top-level windows of process `pid`, with their titles.
export async function windowsOf(X, root, pid) {
  const [pidAtom, nameAtom] = await Promise.all([
    ask(X, 'InternAtom', false, '_NET_WM_PID'),
    ask(X, 'InternAtom', false, '_NET_WM_NAME'),
  ]);
  const tree = await ask(X, 'QueryTree', root);
  const found = [];
  for (const window of tree.children) {
    const owner = await ask(X, 'GetProperty', 0, window, pidAtom, X.atoms.CARDINAL, 0, 1);
    if (owner.data.length < 4 || owner.data.readUInt32LE(0) !== pid) continue;
    const attributes = await ask(X, 'GetWindowAttributes', window);
    if (attributes.mapState !== VIEWABLE) continue;
    found.push({ window, title: await textProperty(X, window, nameAtom) });
  }
  return found;
}

// The viewable top-level windows of process `pid` on `display`, each with
// its title and its place and size on the screen.
export async function windowGeometries(pid, display) {
  const connected = await connect(display);
  const X = connected.client;
  try {
    const { root } = connected.screen[0];
    const geometries = [];
    for (const { window, title } of await windowsOf(X, root, pid)) {
      const { width, height } = await ask(X, 'GetGeometry', window);
      const { destX: x, destY: y } = await ask(X, 'TranslateCoordinates', window, root, 0, 0);
      geometries.push({ title, x, y, width, height });
    }
    return geometries;
  } finally {
    X.terminate();
  }
}

// Asks a window to close the way a window manager's close button does: a
// WM_DELETE_WINDOW message to the viewable window of `pid` that `pick`
// chooses. Resolves to the title of the window asked, or null.
export async function requestClose(pid, pick) {
  const display = await connect();
  const X = display.client;
  try {
    const target = (await windowsOf(X, display.screen[0].root, pid)).find(pick);
    if (!target) return null;
    const [protocols, deleteWindow] = await Promise.all([
      ask(X, 'InternAtom', false, 'WM_PROTOCOLS'),
      ask(X, 'InternAtom', false, 'WM_DELETE_WINDOW'),
    ]);
    const message = Buffer.alloc(32);
    message[0] = 33; // ClientMessage
    message[1] = 32; // format: five 32-bit values
    message.writeUInt32LE(target.window, 4);
    message.writeUInt32LE(protocols, 8);
    message.writeUInt32LE(deleteWindow, 12);
    X.SendEvent(target.window, false, 0, message);
    await X.sync();
    return target.title;
  } finally {
    X.terminate();
  }
}

// Minimises the viewable window of `pid` that `pick` chooses, as a window
// manager tells a program so (ICCCM): its WM_STATE turns iconic.
export async function minimize(pid, pick) {
  const ICONIC = 3;
  const display = await connect();
  const X = display.client;
  try {
    const target = (await windowsOf(X, display.screen[0].root, pid)).find(pick);
    if (!target) throw new Error('no window to minimise');
    const wmState = await ask(X, 'InternAtom', false, 'WM_STATE');
    X.ChangeProperty(0, target.window, wmState, wmState, 32, [ICONIC, 0]);
    await X.sync();
  } finally {
    X.terminate();
  }
}

// A window of another program, in the screen's top left corner, holding the
// keyboard focus and the pointer: the file manager a person drags files
// from, which keeps both through the drag and after the drop.
export async function openFileManager() {
  const display = await connect();
  const X = display.client;
  const window = X.AllocID();
  X.CreateWindow(window, display.screen[0].root, 0, 0, 200, 200, 0, 0, 0, 0, {});
  X.MapWindow(window);
  X.WarpPointer(0, window, 0, 0, 0, 0, 100, 100);
  X.SetInputFocus(window, 0);
  await X.sync();
  return {
    // Whether the keyboard focus is still there.
    async hasFocus() {
      return (await ask(X, 'GetInputFocus')).focus === window;
    },
    async close() {
      X.DestroyWindow(window);
      await X.sync();
      X.terminate();
    },
  };
}
