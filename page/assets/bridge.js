// The only module that knows how the page reaches the native core. The shell
// (or a test) puts `window.corvaneBridge` in place before any module runs.
import { answeringProxyDemands } from './proxy-sign-in.js';

function transport() {
  return window.corvaneBridge;
}

// Any command may meet a proxy that wants credentials: the page asks for them
// and makes the same call again.
export function invoke(command, args = {}) {
  return answeringProxyDemands(
    () => transport().invoke(command, args),
    (credentials) => transport().invoke('set_proxy_credentials', credentials),
  );
}

export function listen(eventName, handler) {
  transport().listen(eventName, handler);
}

export function openDialog(options) {
  return transport().openDialog(options);
}
