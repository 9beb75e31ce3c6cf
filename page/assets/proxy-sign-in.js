// A proxy that asks for a user name and password (the core's ProxyAuth error,
// naming it as "host:port") is answered here, for whichever command met it:
// the form asks once, the core keeps the credentials, and the same call is
// made again. Calls that meet the same proxy while the form is open wait for
// that one answer rather than opening a form each. Cancel gives the caller the
// proxy's own error, which it shows as any other failure.

let openForm = null;

export async function answeringProxyDemands(call, keepCredentials) {
  for (;;) {
    try {
      return await call();
    } catch (error) {
      const demand = proxyDemandOf(error);
      if (!demand) throw error;
      const signedIn = await askForCredentials(demand, keepCredentials);
      if (!signedIn) throw error;
    }
  }
}

function proxyDemandOf(error) {
  const value = typeof error === 'string' ? parseJson(error) : error;
  if (!value || typeof value !== 'object' || value.type !== 'ProxyAuth') return null;
  if (typeof value.proxy !== 'string' || value.proxy === '') return null;
  return { proxy: value.proxy, refused: value.refused === true, message: String(value.message ?? '') };
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function askForCredentials(demand, keepCredentials) {
  if (openForm && openForm.proxy === demand.proxy) return openForm.answer;
  const dialog = document.getElementById('proxy-sign-in');
  if (!dialog || openForm) return Promise.resolve(false);
  const answer = new Promise((resolve) => showForm(dialog, demand, keepCredentials, resolve));
  openForm = { proxy: demand.proxy, answer };
  answer.then(() => { openForm = null; });
  return answer;
}

function showForm(dialog, demand, keepCredentials, resolve) {
  const byId = (id) => document.getElementById(id);
  const form = byId('proxy-sign-in-form');
  const username = byId('proxy-username');
  const password = byId('proxy-password');
  const error = byId('proxy-sign-in-error');
  const submit = byId('proxy-sign-in-submit');
  const returnFocusTo = document.activeElement;

  byId('proxy-sign-in-host').textContent = demand.proxy;
  password.value = '';
  error.textContent = demand.refused ? demand.message : '';
  error.hidden = !demand.refused;
  submit.disabled = false;

  const close = (signedIn) => {
    form.removeEventListener('submit', onSubmit);
    byId('proxy-sign-in-cancel').removeEventListener('click', onCancel);
    dialog.removeEventListener('cancel', onCancel);
    dialog.removeEventListener('keydown', onKeydown);
    password.value = '';
    dialog.close();
    if (returnFocusTo && returnFocusTo.isConnected && typeof returnFocusTo.focus === 'function') returnFocusTo.focus();
    resolve(signedIn);
  };
  const onCancel = (event) => {
    event.preventDefault();
    close(false);
  };
  // Marked as used, so that the view behind does not take the same Escape as
  // a way back.
  const onKeydown = (event) => {
    if (event.key === 'Escape') onCancel(event);
  };
  const onSubmit = async (event) => {
    event.preventDefault();
    if (username.value === '') {
      username.focus();
      return;
    }
    submit.disabled = true;
    try {
      await keepCredentials({ proxy: demand.proxy, username: username.value, password: password.value });
      close(true);
    } catch (failure) {
      submit.disabled = false;
      error.textContent = failureText(failure);
      error.hidden = false;
    }
  };
  form.addEventListener('submit', onSubmit);
  byId('proxy-sign-in-cancel').addEventListener('click', onCancel);
  dialog.addEventListener('cancel', onCancel);
  dialog.addEventListener('keydown', onKeydown);

  dialog.showModal();
  (username.value === '' ? username : password).focus();
}

function failureText(failure) {
  const value = typeof failure === 'string' ? parseJson(failure) ?? { message: failure } : failure;
  return String(value?.message || 'Couldn\u2019t keep the proxy\u2019s user name and password.');
}
