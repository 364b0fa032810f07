'''A StatusNotifierWatcher stand-in for python3-dbusmock.

Records every item registration (see the mock's GetMethodCalls), and reports a
host as registered unless the parameter "host" is false. SetHostRegistered(b)
on the mock interface changes that and emits the watcher's host signal.

With the parameter "exported" false it acts as a watcher that owns its name
before it has exported its object: it refuses registrations with UnknownObject
and reports no host until Export() on the mock interface, which then reports
the host of the parameter "host" and, if there is one, emits its signal.
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def register_item(self, service):
    if not self.exported:
        raise dbus.exceptions.DBusException(f'No such object path {MAIN_OBJ}',
                                            name='org.freedesktop.DBus.Error.UnknownObject')
    items = self.Get(MAIN_IFACE, 'RegisteredStatusNotifierItems')
    self.Set(MAIN_IFACE, 'RegisteredStatusNotifierItems', dbus.Array(list(items) + [service], signature='s'))
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [service])


def load(mock, parameters):
    mock.exported = parameters.get('exported', True)
    mock.host_when_exported = parameters.get('host', True)
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '', register_item),
        ('RegisterStatusNotifierHost', 's', '', ''),
    ])
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
        'IsStatusNotifierHostRegistered': dbus.Boolean(mock.exported and mock.host_when_exported),
        'ProtocolVersion': dbus.Int32(0),
    }, signature='sv'))


def set_host(self, registered):
    self.Set(MAIN_IFACE, 'IsStatusNotifierHostRegistered', dbus.Boolean(registered))
    signal = 'StatusNotifierHostRegistered' if registered else 'StatusNotifierHostUnregistered'
    self.EmitSignal(MAIN_IFACE, signal, '', [])


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetHostRegistered(self, registered):
    '''Makes a host come or go, as a panel starting or ending would.'''
    set_host(self, registered)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def Export(self):
    '''Starts taking registrations, as the watcher's object appearing would.'''
    self.exported = True
    if self.host_when_exported:
        set_host(self, True)
