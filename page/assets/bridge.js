// The only module that knows how the page reaches the native core. The shell
// (or a test) puts `window.corvaneBridge` in place before any module runs.

function transport() {
  return window.corvaneBridge;
}

export function invoke(command, args = {}) {
  return transport().invoke(command, args);
}

export function listen(eventName, handler) {
  transport().listen(eventName, handler);
}

export function openDialog(options) {
  return transport().openDialog(options);
}
